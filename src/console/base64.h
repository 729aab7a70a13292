#pragma once
// Bytes as text that any JSON reader or shell carries unchanged.

#include <cstddef>
#include <string>

/// Appends length bytes of data to out in standard base64 (RFC 4648: the alphabet A-Z a-z
/// 0-9 + /, padded with '=' to a multiple of four characters, no line breaks). May throw
/// std::bad_alloc, as std::string does.
void append_base64(std::string &out, const void *data, size_t length);
