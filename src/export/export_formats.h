#pragma once
// Every export format, one row each: how the command line names it (the -f name, the -o
// extensions), where the shell's export menu offers it, and how it is rendered and
// written. Adding a format is a row, and a writer where none of the others fits.

#include <cstdint>

#include "export/export_kind.h"

struct export_format;

struct render_source;

/// Renders the loaded module from start_order up to stop_order into path as format says;
/// with a source (not null), that source's module instead, as export_start describes.
/// Returns 1 when the file was written, whole or up to a recorded signal (the caller acts
/// on exit_signal_number); 0 when the export failed (reported).
using export_writer = int (*)(const char *path, const export_format &format, render_source *source);

/// The export menu's groups, each under its own heading, in menu order.
enum export_menu_group { MENU_AUDIO = 0, MENU_MODULE = 1, MENU_COMPRESSED = 2, MENU_GROUPS = 3 };

struct export_format {
    int kind = EXPORT_UNKNOWN;       ///< export_kind.h; EXPORT_UNKNOWN ends the table
    const char *name = nullptr;      ///< -f name, compared exactly; null: none
    const char *extensions[2] = {};  ///< -o extensions, in any case; null: none
    char letter = '\0';              ///< export menu letter
    int menu_group = MENU_AUDIO;     ///< export_menu_group
    const char *menu_text = nullptr; ///< the menu's line after "<letter>) "
    export_writer write = nullptr;
    int bits = 0;      ///< AIFF: bits per stored sample (the -f name's aiff_bits)
    int raw_flags = 0; ///< raw PCM: the byte-order bits export_raw_pcm reads
    /// The menu reports this row's failure on standard output, not through log_error.
    bool failure_on_stdout = false;
    // The formats written through libsndfile (sf_format not 0):
    const char *label = nullptr;          ///< "Exporting audio as <label>"
    const char *rendering_note = nullptr; ///< said when the export starts; "" for none
    int sf_format = 0;                    ///< libsndfile major format and subtype
    /// Bits the decoder renders at, and so how it is read: 16 as the WAVE export reads,
    /// 32 as the AIFF export does.
    int decoder_bits = 0;
    int32_t rate = 0;        ///< the rate the format is rendered at; 0: the settings' rate
    double compression = -1; ///< libsndfile's compression level, 0..1; negative: its default
};

/// The rows, in menu order, ending with a row whose kind is EXPORT_UNKNOWN.
const export_format *export_formats();

/// The row of kind; for EXPORT_AIFF the one with aiff_bits bits. Null when none.
const export_format *export_format_for(int kind, int aiff_bits);

/// The row of a kind that has one row (not EXPORT_AIFF), or null.
const export_format *export_format_of_kind(int kind);

/// The row whose -f name is name exactly, or null.
const export_format *export_format_named(const char *name);

/// The row with the -o extension extension (from the '.' on) in any case, or null.
const export_format *export_format_of_extension(const char *extension);

/// The row of export menu letter letter, or null.
const export_format *export_format_of_letter(char letter);
