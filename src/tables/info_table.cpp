/*
 * Builds the module information table. show_info_table gathers seven formatted values and the
 * song's name into an allocated array, measures them to get the cell width, and hands the array to
 * the table printer. Value texts come from format_value, which allocates exactly the formatted
 * length. The format name comes from module_type_text, which maps a single-bit type value to a
 * name. Each allocation failure ends the program through exit_out_of_memory, and all eight texts
 * are freed after printing.
 */
#include "tables/info_table.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "console/program_exit.h"
#include "console/screen_text.h"
#include "console/text.h"
#include "playback/module_facts.h"
#include "playback/module_loader.h"
#include "settings/settings.h"
#include "tables/table_cells.h"
#include "tables/table_printer.h"

namespace {

// The seventh row, the subsongs, shows only where a module has more than one.
constexpr int INFO_ROWS = 7;
// Without the subsongs row the table has six rows, yet the values array still holds all eight
// texts and all eight are freed.
constexpr int PLAIN_ROWS = 6;
constexpr int INFO_VALUES = 8; // the seven values and the song's name
// The name sits after the row values, so no row index reaches it; it is used only as the title and
// in the width measurement.
constexpr int NAME_VALUE = 7;
constexpr int32_t MIN_CELL_WIDTH = 13;

constexpr const char *INFO_LABELS[INFO_ROWS] = {
    "Length:", "Format:", "Instruments:", "Samples:", "Channels:", "Patterns:", "Subsongs:",
};

// Indexed by the number of the one bit set in the decoder's type value.
constexpr const char *MODULE_TYPE_NAMES[32] = {
    "Amiga Module (MOD)",
    "Scream Tracker 3 (S3M)",
    "Extended Module (XM)",
    "OctaMED (MED)",
    "MultiTracker (MTM)",
    "Impulse Tracker (IT)",
    "Composer 669 (669)",
    "ULT",
    "Scream Tracker (STM)",
    "Farandole (FAR)",
    "Wave Audio (WAV)",
    "AMF",
    "AMS",
    "DSM",
    "MDL",
    "OKT",
    "MIDI (MID)",
    "DMF",
    "PTM",
    "DBM",
    "MT2",
    "AMF",
    "PSM",
    "J2B",
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    "Unreal Pack (UMX)",
};

constexpr const char *UNKNOWN_TYPE = "Unknown";

[[gnu::format(printf, 1, 2)]] char *format_value(const char *format, ...) {
    va_list args;
    va_start(args, format);
    char probe[1];
    // First pass: the one-byte buffer takes no useful text, but vsnprintf returns the full length
    // the text needs, without its terminator.
    int length = std::vsnprintf(probe, sizeof probe, format, args);
    va_end(args);
    char *value = length < 0 ? nullptr : static_cast<char *>(std::malloc(length + 1));
    if (value == nullptr)
        exit_out_of_memory();
    // The first pass consumed the argument list, so it is started again for the real write into
    // length + 1 bytes.
    va_start(args, format);
    std::vsnprintf(value, length + 1, format, args);
    va_end(args);
    return value;
}

} // namespace

const char *module_type_text(int32_t module_type) {
    auto bits = static_cast<uint32_t>(module_type);
    // Only a power of two passes, because bits & (bits - 1) clears the lowest set bit and leaves
    // zero just when one bit was set. For 0x20 the count of trailing zeros is 5, which selects the
    // sixth name; a negative value with only the sign bit set reaches index 31.
    if (bits == 0 || (bits & (bits - 1)) != 0)
        return UNKNOWN_TYPE;
    const char *name = MODULE_TYPE_NAMES[__builtin_ctz(bits)];
    return name != nullptr ? name : UNKNOWN_TYPE;
}

char *length_text(int32_t ms) {
    // For 125000 ms this gives "2:05"; for 3700000 ms it gives "61:40", since minutes keep
    // counting past 59.
    return format_value("%d:%02d", ms / 60000, (ms / 1000) % 60);
}

const char *module_type_name() {
    return module_type_text(module_type());
}

void fill_info_cell(const char *const *values, int32_t row, int32_t column, char *text) {
    if (row < 0 || row >= INFO_ROWS) {
        text[0] = '\0';
        return;
    }
    copy_cell_text(text, column == 0 ? INFO_LABELS[row] : values[row]);
}

void show_info_table() {
    if (settings.verbosity_level == 0)
        return;
    auto values = static_cast<char **>(std::malloc(INFO_VALUES * sizeof(char *)));
    if (values == nullptr)
        exit_out_of_memory();

    values[0] = length_text(module_length_ms());
    values[1] = copy_string(module_type_name());
    if (values[1] == nullptr)
        exit_out_of_memory();
    values[2] = format_value("%u instruments", module_instrument_count());
    values[3] = format_value("%u samples", module_sample_count());
    values[4] = format_value("%u channels", module_channel_count());
    values[5] = format_value("%u patterns", static_cast<unsigned>(module_order_count()));
    int subsongs = module_subsong_count();
    values[6] = format_value("%d subsongs", subsongs);
    const char *name = module_name();
    // The name is the file's own text: shown without its control characters, and
    // measured as shown.
    values[NAME_VALUE] = screen_safe_copy(name != nullptr ? name : "", 0);
    if (values[NAME_VALUE] == nullptr)
        exit_out_of_memory();

    // A value not shown is not measured.
    if (subsongs <= 1)
        values[6][0] = '\0';
    int32_t longest = longest_string_length(values, INFO_VALUES);
    // A longest text of 20 gives cells 21 wide; any text of 12 or fewer characters gives the
    // minimum of 13.
    int32_t cell_width = longest < MIN_CELL_WIDTH ? MIN_CELL_WIDTH : longest + 1;

    text_table table;
    table_setup(&table, INFO_TABLE_ID, subsongs > 1 ? INFO_ROWS : PLAIN_ROWS, 2, cell_width, 0, 0);
    table_set_title(&table, values[NAME_VALUE]);
    table_set_style(&table, static_cast<uint32_t>(settings.table_style));
    table_set_cell_text(&table, fill_table_cell, values);
    table_print(table);

    for (int i = 0; i < INFO_VALUES; ++i)
        std::free(values[i]);
    std::free(values);
}
