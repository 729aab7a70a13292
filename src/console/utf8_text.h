#pragma once
// Module texts as Unicode: modules carry bytes in whatever encoding their tracker used,
// modern ones UTF-8, old ones mostly ISO-8859-1.

#include <cstddef>
#include <string>

/// Appends length bytes of text to out as UTF-8: every well-formed UTF-8 sequence (no
/// overlong forms, no surrogates, nothing above U+10FFFF) unchanged, every other byte as
/// the ISO-8859-1 character of the same value. The result is always valid UTF-8. May throw
/// std::bad_alloc, as std::string does.
void append_module_text_utf8(std::string &out, const char *text, size_t length);

/// Appends length bytes of text to out as ISO-8859-1: the characters that
/// append_module_text_utf8 reads, one byte each, and '?' for each one above U+00FF. May
/// throw std::bad_alloc.
void append_module_text_latin1(std::string &out, const char *text, size_t length);

/// Appends length bytes of text to out: every well-formed UTF-8 sequence (as above)
/// unchanged, every other byte as U+FFFD. Returns the number of bytes replaced, 0 when the
/// text was valid UTF-8. May throw std::bad_alloc, as std::string does.
size_t append_utf8_replacing_invalid(std::string &out, const char *text, size_t length);
