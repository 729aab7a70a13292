#pragma once
// The description of the loaded module as one line of JSON, for indexing collections:
// the facts of the information table, the sample and instrument names and the song text.

#include <string>

#include "console/exit_status.h"

/// Sets out to the JSON object describing the loaded module named path, on one line
/// ending in a line feed:
/// "file", "title", "format", "length_ms", "channels", "patterns" (those the module
/// stores), "orders" (the order list's length), "samples", "instruments" and "message"
/// (null when the module has none, lines ending in LF), in that order. "file" is path as
/// UTF-8, each byte outside a valid sequence replaced by U+FFFD; when any was, a key
/// "file_base64" right after it holds path's bytes in base64. The module's texts are taken
/// as append_module_text_utf8 takes them. Requires a loaded module. Returns 1, or 0 when memory
/// runs out (out is then unspecified).
int describe_loaded_module(const char *path, std::string &out);

/// The -j job: writes the description of the loaded module to standard output and releases
/// the module. Returns STATUS_OK; STATUS_FAILED after reporting a failed write, also onto a
/// standard output that was closed when the program started. Memory exhaustion ends the
/// program (status 3).
exit_status run_describe_job();
