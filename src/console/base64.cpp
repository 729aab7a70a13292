/*
 * Encodes bytes as padded standard base64, appending to a string the caller keeps.
 */
#include "console/base64.h"

namespace {

constexpr char ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

} // namespace

void append_base64(std::string &out, const void *data, size_t length) {
    auto bytes = static_cast<const unsigned char *>(data);
    // Rounds length up to whole groups: 4 bytes take (4+2)/3*4 = 8 characters.
    out.reserve(out.size() + (length + 2) / 3 * 4);
    size_t at = 0;
    // Three bytes make four characters of six bits each.
    for (; at + 3 <= length; at += 3) {
        unsigned group = bytes[at] << 16 | bytes[at + 1] << 8 | bytes[at + 2];
        out.push_back(ALPHABET[group >> 18]);
        out.push_back(ALPHABET[group >> 12 & 63]);
        out.push_back(ALPHABET[group >> 6 & 63]);
        out.push_back(ALPHABET[group & 63]);
    }
    size_t left = length - at;
    if (left == 0)
        return;
    // A one- or two-byte tail sits at the group's top. For example, byte 0x66 gives group
    // 0x660000, so the characters are 'Z' and 'g', followed by two '='.
    unsigned group = bytes[at] << 16 | (left == 2 ? bytes[at + 1] << 8 : 0);
    out.push_back(ALPHABET[group >> 18]);
    out.push_back(ALPHABET[group >> 12 & 63]);
    out.push_back(left == 2 ? ALPHABET[group >> 6 & 63] : '=');
    out.push_back('=');
}
