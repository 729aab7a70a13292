/*
 * Prints the two settings tables from the shared setting table rows. The sound table reads
 * settings while each cell is filled, through fill_config_cell. The advanced table first formats
 * all its value texts into an array that fill_advanced_cell reads, and afterwards frees only the
 * texts it allocated. Both tables go through print_settings_table, with two columns in the current
 * style.
 */
#include "tables/settings_tables.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/program_exit.h"
#include "settings/setting_table.h"
#include "settings/settings.h"
#include "tables/table_cells.h"
#include "tables/table_printer.h"

namespace {

constexpr int32_t ADVANCED_CELL_WIDTH = 16;

// A newly allocated text of exactly room bytes holding the formatted value, cut to fit.
[[gnu::format(printf, 2, 3)]] char *room_text(size_t room, const char *format, ...) {
    auto text = static_cast<char *>(std::malloc(room));
    if (text == nullptr)
        exit_out_of_memory();
    va_list args;
    va_start(args, format);
    // vsnprintf writes at most room - 1 characters and a terminator, so a longer value is cut: the
    // tests expect a reverb delay of 12345 to show as "12345 m".
    std::vsnprintf(text, room, format, args);
    va_end(args);
    return text;
}

void fill_config_value(const setting_row &row, char *text) {
    int32_t value = settings.*row.field;
    if (row.effect_bit != 0) {
        // Each effect row tests only its own bit of effect_flags, so no other bit changes its YES
        // or NO.
        copy_cell_text(text, (value & row.effect_bit) != 0 ? "YES" : "NO");
    } else if (row.field == &player_settings::sample_rate) {
        // Whatever the record holds, also a rate the program does not offer.
        std::snprintf(text, TABLE_CELL_TEXT_SIZE, "%.3f kHz", value / 1000.0);
    } else if (row.words != nullptr) {
        copy_cell_text(text, setting_value_text(row, value));
    } else {
        // The value is printed unsigned, so -1 shows as 4294967295.
        std::snprintf(text, TABLE_CELL_TEXT_SIZE, "%u", static_cast<uint32_t>(value));
    }
}

// The advanced table's value text for row: a word's text (not allocated), or the number
// with its unit, allocated to the row's room.
char *advanced_value(const setting_row &row) {
    int32_t value = settings.*row.field;
    // The byte order is shown from is_little_endian rather than the raw field; the tests expect 0
    // to read big-endian and both 7 and -1 to read little-endian.
    if (row.field == &player_settings::little_endian)
        value = is_little_endian(settings);
    if (row.words != nullptr)
        return const_cast<char *>(setting_value_text(row, value));
    return room_text(row.room, "%d%s%s", value, row.unit != nullptr ? " " : "",
                     row.unit != nullptr ? row.unit : "");
}

void print_settings_table(int32_t table_id, const char *const *values, int32_t rows,
                          int32_t cell_width) {
    text_table table;
    table_setup(&table, table_id, rows, 2, cell_width, 0, 0);
    // A damaged style is refused by the setter, which leaves the classic frame.
    table_set_style(&table, static_cast<uint32_t>(settings.table_style));
    table_set_cell_text(&table, fill_table_cell, values);
    table_print(table);
}

} // namespace

void fill_config_cell(const char *const *, int32_t row, int32_t column, char *text) {
    const setting_row *setting = setting_table_row(SETTINGS_SOUND_TABLE, row);
    if (setting == nullptr || column < 0 || column > 1) {
        text[0] = '\0';
        return;
    }
    if (column == 0)
        copy_cell_text(text, setting->label);
    else
        fill_config_value(*setting, text);
}

void fill_advanced_cell(const char *const *values, int32_t row, int32_t column, char *text) {
    const setting_row *setting = setting_table_row(SETTINGS_ADVANCED_TABLE, row);
    // Checked before values is read, so an out-of-range cell never indexes it, even when values is
    // null.
    if (setting == nullptr || column < 0 || column > 1) {
        text[0] = '\0';
        return;
    }
    copy_cell_text(text, column == 0 ? setting->label : values[row]);
}

void show_config_table() {
    int32_t rows = setting_table_rows(SETTINGS_SOUND_TABLE);
    int32_t cell_width = 0;
    for (int32_t i = 0; i < rows; ++i) {
        auto length =
            static_cast<int32_t>(std::strlen(setting_table_row(SETTINGS_SOUND_TABLE, i)->label));
        cell_width = length > cell_width ? length : cell_width;
    }
    print_settings_table(CONFIG_TABLE_ID, nullptr, rows, cell_width + 1);
}

void show_advanced_table() {
    int32_t rows = setting_table_rows(SETTINGS_ADVANCED_TABLE);
    auto values = static_cast<char **>(std::malloc(static_cast<size_t>(rows) * sizeof(char *)));
    if (values == nullptr)
        exit_out_of_memory();
    for (int32_t i = 0; i < rows; ++i)
        values[i] = advanced_value(*setting_table_row(SETTINGS_ADVANCED_TABLE, i));

    print_settings_table(ADVANCED_TABLE_ID, values, rows, ADVANCED_CELL_WIDTH);

    // Freed by the same test advanced_value used to choose its result, so only the room_text
    // results are freed.
    for (int32_t i = 0; i < rows; ++i)
        if (setting_table_row(SETTINGS_ADVANCED_TABLE, i)->words == nullptr)
            std::free(values[i]);
    std::free(values);
}
