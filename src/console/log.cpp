/*
 * Writes console messages behind fixed prefixes: information to standard output, warnings and
 * errors to standard error. Only information depends on a verbosity level, which the caller owns
 * and which is read through a pointer at each message.
 */
#include "console/log.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

const int32_t *verbosity_level = nullptr;

void write_message(FILE *stream, const char *prefix, const char *format, va_list args) {
    fputs(prefix, stream);
    vfprintf(stream, format, args);
}

} // namespace

void log_set_verbosity(const int32_t *level) {
    verbosity_level = level;
}

void log_info_v(const char *format, va_list arguments) {
    // A level of 0 or below silences information; with no pointer set, information is always
    // written.
    if (verbosity_level != nullptr && *verbosity_level <= 0)
        return;
    write_message(stdout, ">>> ", format, arguments);
}

void log_info(const char *format, ...) {
    va_list args;
    va_start(args, format);
    log_info_v(format, args);
    va_end(args);
}

void log_warning(const char *format, ...) {
    va_list args;
    va_start(args, format);
    write_message(stderr, ">>> WARNING: ", format, args);
    va_end(args);
}

void log_error(const char *format, ...) {
    va_list args;
    va_start(args, format);
    write_message(stderr, ">>> ERROR: ", format, args);
    va_end(args);
}

void log_system_error(const char *call, const char *object) {
    // errno is saved first because strerror or the write may change it, and is put back for the
    // caller.
    int error_number = errno;
    log_error("CAN'T %s(\"%s\"): %s\n", call, object, std::strerror(error_number));
    errno = error_number;
}
