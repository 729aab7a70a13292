#include "console/standard_descriptors.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Bit fd set for each standard descriptor found closed.
unsigned missing_descriptors = 0;

} // namespace

int open_missing_standard_descriptors() {
    int all_open = 1;
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        missing_descriptors |= 1u << fd;
        // The lowest free number is taken, and the ones below are open by now: this is fd.
        int opened = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        if (opened != fd) {
            if (opened >= 0)
                close(opened);
            all_open = 0;
        }
    }
    return all_open;
}

int standard_descriptor_was_missing(int fd) {
    return fd >= STDIN_FILENO && fd <= STDERR_FILENO && (missing_descriptors >> fd & 1u) != 0;
}
