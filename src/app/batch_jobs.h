#pragma once
// The one-shot jobs of the command line: the module's description, an audio export, the
// song text and the sample and instrument name lists.

#include "console/exit_status.h"

/// Runs the jobs the command line asked for on the loaded module. The description (-j)
/// replaces every other job. When the description, an audio export or any of the three
/// text files was asked for, the module is released, status set (STATUS_OK, or
/// STATUS_FAILED for a job that failed) and 1 returned: the program ends with it.
/// Otherwise returns 0 and the start-up sequence goes on.
int run_batch_jobs(exit_status &status);
