#pragma once
// Exports to a target that cannot seek: standard output (the output name "-"), a pipe, a
// FIFO, a terminal. The formats that stream are written front to back, and a reader that
// closes its end early ends the export quietly.

/// The output name that stands for standard output.
inline constexpr const char *STANDARD_OUTPUT_NAME = "-";

/// 1 when path is STANDARD_OUTPUT_NAME.
int names_standard_output(const char *path);

/// 1 when path stands for standard output: STANDARD_OUTPUT_NAME, or a name of the pipe,
/// FIFO or device standard output is (/dev/stdout on a pipe), or once claimed the name it
/// was claimed for. A regular file is never taken for it: an export replaces that by name.
int is_standard_output(const char *path);

/// Keeps standard output for the export to path about to run (path borrowed for the run),
/// and sends everything else the
/// program prints there to standard error from now on, line-buffered. Returns 1; 0 when a
/// descriptor could not be duplicated (reported).
int claim_standard_output(const char *path);

/// A new descriptor on the claimed standard output, or -1 with errno EBADF when none was
/// claimed.
int open_claimed_output();

/// 1 when fd cannot seek (a pipe, a FIFO, a terminal, a socket), else 0.
int descriptor_streams(int fd);

/// Reports a failed write of call on path: where the reader closed the pipe (EPIPE) the
/// one line that says so, a warning, only once; otherwise log_system_error. errno is left
/// as it was.
void report_export_write_failure(const char *call, const char *path);

/// 1 once a reader closed the pipe of the export opened last (export_file_open): the
/// export ended early, as its reader wished.
int export_reader_left();

/// Forgets that a reader left, as a new export starts.
void export_reader_returns();
