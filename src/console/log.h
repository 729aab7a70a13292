#pragma once
// Console messages: the three channels every subsystem reports through.

#include <cstdarg>
#include <cstdint>

/// Tells log_info where the verbosity level lives: the settings record, which the
/// command line, the dialogue and the settings file change. The level is read at every
/// message, so it is never stale. Until set, or after null, the level counts as 1.
void log_set_verbosity(const int32_t *level);

/// Writes ">>> " and the formatted text to standard output when the verbosity level
/// is above 0; otherwise nothing. No newline is added.
[[gnu::format(printf, 1, 2)]] void log_info(const char *format, ...);
/// The same with the arguments in a va_list.
[[gnu::format(printf, 1, 0)]] void log_info_v(const char *format, va_list arguments);

/// Always writes ">>> WARNING: " and the formatted text to standard error.
[[gnu::format(printf, 1, 2)]] void log_warning(const char *format, ...);

/// Always writes ">>> ERROR: " and the formatted text to standard error.
[[gnu::format(printf, 1, 2)]] void log_error(const char *format, ...);

/// Reports a failed system call on a file through log_error, the reason first as the
/// convention writes it: "CAN'T <call>(\"<object>\"): <the system's text for errno>\n".
/// errno is left as it was.
void log_system_error(const char *call, const char *object);
