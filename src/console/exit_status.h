#pragma once
// The statuses the process ends with, returned up to main from wherever the work decided
// the end; only the out-of-memory and signal exits (program_exit.h) end it from below.

enum exit_status : int {
    STATUS_OK = 0,         ///< a normal end
    STATUS_FAILED = 2,     ///< a batch job failed or the command line was refused
    STATUS_NO_MEMORY = 3,  ///< memory ran out
    STATUS_NOT_LOADED = 4, ///< the module named on the command line could not be loaded
};
