#pragma once
// The file an export writes: a regular file is written under a name of its own beside
// the target and renamed over it only once finished, so the name never holds half a file
// and a failed export leaves an earlier file of that name as it was. A device or a pipe
// is written in place.

#include "console/file_replace.h"

/// One export's output, from export_file_open to export_file_close. Going out of scope
/// unclosed it is discarded, as export_file_close(file, 0) would.
struct export_file {
    export_file() = default;
    ~export_file();
    export_file(const export_file &) = delete;
    export_file &operator=(const export_file &) = delete;
    file_replacement replacement;
    const char *path = nullptr; ///< as the user named it, for the messages
    /// The target cannot seek (standard output, a pipe, a FIFO): written front to back.
    bool streams = false;
};

/// 1 when an export may be written to path: the loop count is not endless and path is not
/// the loaded module's own file; else 0, reported by the guards. Touches nothing.
int export_may_write(const char *path);

/// Opens path for an export: file.replacement.fd is open for writing (and reading, where
/// a file is new); "-" is standard output once claimed (claim_standard_output), else a
/// file of that name. file.streams tells whether the target can seek. Returns 1, or 0 after
/// reporting "CAN'T <call>(\"<path>\"): <reason>" through log_error. Memory running out ends the
/// program (status 3).
int export_file_open(export_file &file, const char *path);

/// With keep 1 makes the finished file the one under its name (durable, renamed over the
/// target); returns 1, or 0 after reporting why and removing the new file. With keep 0 the
/// new file is removed and any earlier file stays untouched (a device or pipe keeps what it
/// was sent); returns 0. Closes the descriptor either way.
int export_file_close(export_file &file, int keep);
