#pragma once
// The start-up sequence: what the process does once the command line has been read.

#include "console/exit_status.h"

/// Runs the sequence for the choices in startup and returns the status the process ends
/// with. The shell's quit, memory running out and a signal end the process on their own.
exit_status run_startup();

/// The cleanup of every exit outside the normal flow: closes the audio device if it is
/// open and releases the loaded module.
void release_everything();

/// Quiet mode's loop for play_with_callback: plays to the song's end, no keys, no status.
void play_until_end();
