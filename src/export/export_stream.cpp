#include "export/export_stream.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "console/log.h"

namespace {

int claimed_fd = -1;
// The output name standard output was claimed for: once claimed, /dev/stdout names
// standard error.
const char *claimed_name = nullptr;
// Atomic: the stem workers each open their file while the others write.
std::atomic<bool> reader_left{false};

} // namespace

int names_standard_output(const char *path) {
    return path != nullptr && std::strcmp(path, STANDARD_OUTPUT_NAME) == 0 ? 1 : 0;
}

int is_standard_output(const char *path) {
    if (names_standard_output(path))
        return 1;
    if (claimed_name != nullptr)
        return path != nullptr && std::strcmp(path, claimed_name) == 0 ? 1 : 0;
    struct stat named;
    struct stat output;
    return path != nullptr && stat(path, &named) == 0 && fstat(STDOUT_FILENO, &output) == 0 &&
                   !S_ISREG(named.st_mode) && named.st_dev == output.st_dev &&
                   named.st_ino == output.st_ino
               ? 1
               : 0;
}

int claim_standard_output(const char *path) {
    // Samples on a terminal are noise that can leave it in a strange state; nobody asks
    // for that on purpose.
    if (names_standard_output(path) && isatty(STDOUT_FILENO)) {
        log_error("-o -: standard output is a terminal; send it to a file or a pipe\n");
        return 0;
    }
    std::fflush(stdout);
    claimed_name = path;
    claimed_fd = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    if (claimed_fd < 0 || dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
        log_system_error("dup", "standard output");
        return 0;
    }
    // The messages now share standard error with the warnings: each line as it comes.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    return 1;
}

int open_claimed_output() {
    if (claimed_fd < 0) {
        errno = EBADF;
        return -1;
    }
    return fcntl(claimed_fd, F_DUPFD_CLOEXEC, 3);
}

int descriptor_streams(int fd) {
    return lseek(fd, 0, SEEK_CUR) < 0 && errno == ESPIPE ? 1 : 0;
}

void report_export_write_failure(const char *call, const char *path) {
    int error_number = errno;
    if (error_number != EPIPE) {
        log_system_error(call, path);
        return;
    }
    if (!reader_left) {
        if (names_standard_output(path))
            log_warning("standard output was closed by its reader: the export stopped\n");
        else
            log_warning("\"%s\" was closed by its reader: the export stopped\n", path);
    }
    reader_left = true;
    errno = error_number;
}

int export_reader_left() {
    return reader_left ? 1 : 0;
}

void export_reader_returns() {
    reader_left = false;
}
