/*
 * Holds the one table of export formats and looks rows up in it by kind, -f name, extension or
 * menu letter. Each lookup goes through find_row, which walks the rows in order up to the
 * EXPORT_UNKNOWN row that ends the table, so the first matching row wins and a miss yields null.
 * The small writers turn each exporter's own return value into the 1-written, 0-failed result that
 * export_writer promises.
 */
#include "export/export_formats.h"

#include <cstring>
#include <strings.h>

#include <sndfile.h>

#include "console/log.h"
#include "export/aiff_export.h"
#include "export/compressed_export.h"
#include "export/wave_export.h"

namespace {

int write_wav(const char *path, const export_format &, render_source *source) {
    // Any nonzero result from export_wav counts as written, while the AIFF and raw writers need a
    // positive one.
    return export_wav(path, source) != 0 ? 1 : 0;
}

int write_aiff(const char *path, const export_format &format, render_source *source) {
    // format.bits carries the row's depth, 16, 24 or 32, so the three AIFF rows share this writer.
    return export_aiff(path, format.bits, source) > 0 ? 1 : 0;
}

int write_raw(const char *path, const export_format &format, render_source *source) {
    // The system-endian row leaves raw_flags at 0, so export_raw_pcm gets no byte-order bits for
    // it.
    return export_raw_pcm(path, format.raw_flags, source) > 0 ? 1 : 0;
}

int write_compressed(const char *path, const export_format &format, render_source *source) {
    // Every libsndfile row comes here, its sf_format, decoder_bits, rate and compression
    // travelling in format; any result but COMPRESSED_FAILED counts as written.
    return export_compressed(path, format, source) != COMPRESSED_FAILED ? 1 : 0;
}

// The decoder renders modules; it cannot write one.
int write_it(const char *, const export_format &, render_source *) {
    // Always fails, and the IT row's failure_on_stdout is false, so the menu then reports the
    // failure through log_error as well.
    log_error("ModPlug compiled without 'save' support\n");
    return 0;
}

// The byte-order bits export_raw_pcm reads, handed over through a row's raw_flags.
constexpr int RAW_LITTLE_ENDIAN = 8;
constexpr int RAW_BIG_ENDIAN = 2;

// Each libsndfile format ORs a major container type with a sample subtype, as libsndfile's format
// field expects.
constexpr int FLAC_16 = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
constexpr int FLAC_24 = SF_FORMAT_FLAC | SF_FORMAT_PCM_24;
constexpr int VORBIS = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
constexpr int OPUS = SF_FORMAT_OGG | SF_FORMAT_OPUS;
constexpr int MP3 = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;

// FLAC at libsndfile's level 0.5 (FLAC's 4) is as small as at its default but takes a
// third less time to encode. Opus knows no 44.1 kHz; the decoder renders at any rate.
// The 24-bit FLAC takes 32-bit samples for its depth, MP3 because libsndfile garbles
// 16-bit stereo samples on their way to its MP3 encoder (its 32-bit path is sound).
constexpr export_format FORMATS[] = {
    {.kind = EXPORT_WAV,
     .name = "wav",
     .extensions = {".wav"},
     .letter = 'a',
     .menu_group = MENU_AUDIO,
     .menu_text = "Export audio as WAVE (WAV), 16-bit",
     .write = write_wav},
    {.kind = EXPORT_AIFF,
     .name = "aiff16",
     .extensions = {".aiff", ".aif"},
     .letter = 'b',
     .menu_group = MENU_AUDIO,
     .menu_text = "Export audio as Audio IFF (AIFF), 16-bit",
     .write = write_aiff,
     .bits = 16,
     .failure_on_stdout = true},
    {.kind = EXPORT_AIFF,
     .name = "aiff24",
     .letter = 'c',
     .menu_group = MENU_AUDIO,
     .menu_text = "Export audio as Audio IFF (AIFF), 24-bit",
     .write = write_aiff,
     .bits = 24,
     .failure_on_stdout = true},
    {.kind = EXPORT_AIFF,
     .letter = 'd',
     .menu_group = MENU_AUDIO,
     .menu_text = "Export audio as Audio IFF (AIFF), 32-bit",
     .write = write_aiff,
     .bits = 32,
     .failure_on_stdout = true},
    {.kind = EXPORT_RAW,
     .name = "s16se",
     .extensions = {".pcm"},
     .letter = 'e',
     .menu_group = MENU_AUDIO,
     .menu_text = "Export audio as raw system-endian 16-bit PCM",
     .write = write_raw},
    {.kind = EXPORT_RAW_LE,
     .name = "s16le",
     .extensions = {".raw"},
     .letter = 'f',
     .menu_group = MENU_AUDIO,
     .menu_text = "Export audio as raw little-endian 16-bit PCM",
     .write = write_raw,
     .raw_flags = RAW_LITTLE_ENDIAN},
    {.kind = EXPORT_RAW_BE,
     .name = "s16be",
     .letter = 'g',
     .menu_group = MENU_AUDIO,
     .menu_text = "Export audio as raw big-endian 16-bit PCM",
     .write = write_raw,
     .raw_flags = RAW_BIG_ENDIAN},
    {.kind = EXPORT_IT,
     .name = "it",
     .extensions = {".it"},
     .letter = 'h',
     .menu_group = MENU_MODULE,
     .menu_text = "Convert to Impulse Tracker (IT)",
     .write = write_it},
    {.kind = EXPORT_FLAC,
     .name = "flac",
     .extensions = {".flac"},
     .letter = 'i',
     .menu_group = MENU_COMPRESSED,
     .menu_text = "Export audio as FLAC, 16-bit",
     .write = write_compressed,
     .label = "FLAC, 16-bit",
     .rendering_note = "",
     .sf_format = FLAC_16,
     .decoder_bits = 16,
     .rate = 0,
     .compression = 0.5},
    {.kind = EXPORT_FLAC24,
     .name = "flac24",
     .letter = 'j',
     .menu_group = MENU_COMPRESSED,
     .menu_text = "Export audio as FLAC, 24-bit",
     .write = write_compressed,
     .label = "FLAC, 24-bit",
     .rendering_note = "",
     .sf_format = FLAC_24,
     .decoder_bits = 32,
     .rate = 0,
     .compression = 0.5},
    {.kind = EXPORT_VORBIS,
     .name = "vorbis",
     .extensions = {".ogg", ".oga"},
     .letter = 'k',
     .menu_group = MENU_COMPRESSED,
     .menu_text = "Export audio as Ogg Vorbis",
     .write = write_compressed,
     .label = "Ogg Vorbis",
     .rendering_note = "",
     .sf_format = VORBIS,
     .decoder_bits = 16,
     .rate = 0,
     .compression = -1},
    {.kind = EXPORT_OPUS,
     .name = "opus",
     .extensions = {".opus"},
     .letter = 'l',
     .menu_group = MENU_COMPRESSED,
     .menu_text = "Export audio as Ogg Opus",
     .write = write_compressed,
     .label = "Ogg Opus",
     .rendering_note = ", rendered at 48 kHz",
     .sf_format = OPUS,
     .decoder_bits = 16,
     .rate = 48000,
     .compression = -1},
    {.kind = EXPORT_MP3,
     .name = "mp3",
     .extensions = {".mp3"},
     .letter = 'm',
     .menu_group = MENU_COMPRESSED,
     .menu_text = "Export audio as MP3",
     .write = write_compressed,
     .label = "MP3",
     .rendering_note = "",
     .sf_format = MP3,
     .decoder_bits = 32,
     .rate = 0,
     .compression = -1},
    {.kind = EXPORT_UNKNOWN},
};

// The first row that match takes, or null.
template <typename Match> const export_format *find_row(Match match) {
    // The walk stops at the EXPORT_UNKNOWN row, so that row must stay last, and nothing after it
    // is ever searched.
    for (const export_format *row = FORMATS; row->kind != EXPORT_UNKNOWN; ++row)
        if (match(*row))
            return row;
    return nullptr;
}

} // namespace

const export_format *export_formats() {
    // Callers walk this same array until EXPORT_UNKNOWN, and the menu prints it in this order,
    // grouping rows by menu_group.
    return FORMATS;
}

const export_format *export_format_for(int kind, int aiff_bits) {
    return find_row([&](const export_format &row) {
        // Only AIFF has several rows of one kind, so only there do the bits decide: EXPORT_AIFF
        // with aiff_bits 24 finds the aiff24 row, and aiff_bits 8 finds none.
        return row.kind == kind && (kind != EXPORT_AIFF || row.bits == aiff_bits);
    });
}

const export_format *export_format_of_kind(int kind) {
    // AIFF is refused outright because its kind alone cannot choose among the 16-, 24- and 32-bit
    // rows; for any other kind the 0 bits passed are ignored.
    return kind == EXPORT_AIFF ? nullptr : export_format_for(kind, 0);
}

const export_format *export_format_named(const char *name) {
    return find_row([&](const export_format &row) {
        // The 32-bit AIFF row has no name, so the null check keeps strcmp off it; the match is
        // case-sensitive, so "WAV" finds nothing.
        return row.name != nullptr && std::strcmp(row.name, name) == 0;
    });
}

const export_format *export_format_of_extension(const char *extension) {
    return find_row([&](const export_format &row) {
        // Each row has two extension slots, the unused ones null; strcasecmp lets ".AIF" find the
        // 16-bit AIFF row, the only AIFF row with extensions.
        for (const char *known : row.extensions)
            if (known != nullptr && strcasecmp(known, extension) == 0)
                return true;
        return false;
    });
}

const export_format *export_format_of_letter(char letter) {
    // Every row before the terminator sets its own letter, a through m, so a letter finds at most
    // one row and '\0' finds none.
    return find_row([&](const export_format &row) { return row.letter == letter; });
}
