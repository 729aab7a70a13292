#include "export/compressed_formats.h"

#include <cstring>
#include <strings.h>

#include <sndfile.h>

#include "export/export_kind.h"

namespace {

constexpr int FLAC_16 = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
constexpr int FLAC_24 = SF_FORMAT_FLAC | SF_FORMAT_PCM_24;
constexpr int VORBIS = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
constexpr int OPUS = SF_FORMAT_OGG | SF_FORMAT_OPUS;
constexpr int MP3 = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;

// FLAC at libsndfile's level 0.5 (FLAC's 4) is as small as at its default but takes a
// third less time to encode. Opus knows no 44.1 kHz; the decoder renders at any rate.
// The 24-bit FLAC takes 32-bit samples for its depth, MP3 because libsndfile garbles
// 16-bit stereo samples on their way to its MP3 encoder (its 32-bit path is sound).
constexpr compressed_format FORMATS[] = {
    {EXPORT_FLAC, "flac", {".flac"}, 'i', "FLAC, 16-bit", "", FLAC_16, 16, 0, 0.5},
    {EXPORT_FLAC24, "flac24", {}, 'j', "FLAC, 24-bit", "", FLAC_24, 32, 0, 0.5},
    {EXPORT_VORBIS, "vorbis", {".ogg", ".oga"}, 'k', "Ogg Vorbis", "", VORBIS, 16, 0, -1},
    {EXPORT_OPUS, "opus", {".opus"}, 'l', "Ogg Opus", ", rendered at 48 kHz", OPUS, 16, 48000, -1},
    {EXPORT_MP3, "mp3", {".mp3"}, 'm', "MP3", "", MP3, 32, 0, -1},
    {0, nullptr, {}, '\0', nullptr, nullptr, 0, 0, 0, 0},
};

} // namespace

const compressed_format *compressed_formats() {
    return FORMATS;
}

const compressed_format *compressed_format_of_kind(int kind) {
    for (const compressed_format *row = FORMATS; row->name != nullptr; ++row)
        if (row->kind == kind)
            return row;
    return nullptr;
}

const compressed_format *compressed_format_named(const char *name) {
    for (const compressed_format *row = FORMATS; row->name != nullptr; ++row)
        if (std::strcmp(row->name, name) == 0)
            return row;
    return nullptr;
}

const compressed_format *compressed_format_of_extension(const char *extension) {
    for (const compressed_format *row = FORMATS; row->name != nullptr; ++row)
        for (const char *known : row->extensions)
            if (known != nullptr && strcasecmp(known, extension) == 0)
                return row;
    return nullptr;
}

const compressed_format *compressed_format_of_letter(char letter) {
    for (const compressed_format *row = FORMATS; row->name != nullptr; ++row)
        if (row->letter == letter)
            return row;
    return nullptr;
}
