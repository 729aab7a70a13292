/*
 * Opens and closes an export's output. A path naming the claimed standard output gets its own
 * duplicate descriptor and is written in place. Any other path goes through begin_replacement and
 * finish_replacement. The destructor discards a file left open.
 */
#include "export/export_file.h"

#include "console/log.h"
#include "export/export_stream.h"
#include "export/loop_guard.h"
#include "export/output_guard.h"

namespace {

// A new file gets what a file created with open() would get.
constexpr mode_t NEW_FILE_MODE = 0644;

} // namespace

export_file::~export_file() {
    if (replacement.fd >= 0) {
        const char *call = nullptr;
        finish_replacement(replacement, 0, &call);
    }
}

int export_may_write(const char *path) {
    return export_loop_is_endless() || output_is_module_file(path) == 1 ? 0 : 1;
}

int export_file_open(export_file &file, const char *path) {
    file.path = path;
    // Clears the reader-left flag so that it speaks of this export alone.
    export_reader_returns();
    const char *call = "open";
    int claimed = is_standard_output(path) ? open_claimed_output() : -1;
    if (claimed >= 0) {
        file.replacement = file_replacement{};
        file.replacement.fd = claimed; // written in place, as a pipe is
    } else if (!begin_replacement(file.replacement, path, NEW_FILE_MODE, &call)) {
        log_system_error(call, path);
        return 0;
    }
    // Decided once, from lseek on the descriptor failing with ESPIPE.
    file.streams = descriptor_streams(file.replacement.fd) != 0;
    return 1;
}

int export_file_close(export_file &file, int keep) {
    const char *call = "write";
    if (finish_replacement(file.replacement, keep, &call))
        return 1;
    // Discarding with keep 0 returns 0 without a message.
    if (keep != 0)
        log_system_error(call, file.path);
    return 0;
}
