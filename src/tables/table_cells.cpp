/*
 * Routes the printer's cell callback to a per-table filler chosen by table id. It scans a fixed
 * list until it reaches the entry whose fill is null. A table id with no entry gets an empty cell
 * text.
 */
#include "tables/table_cells.h"

#include <cstdio>

#include "tables/info_table.h"
#include "tables/settings_tables.h"
#include "tables/table_printer.h"

namespace {

using cell_filler = void (*)(table_row_texts values, int32_t row, int32_t column, char *text);

struct table_entry {
    int32_t table_id;
    cell_filler fill;
};

constexpr table_entry CELL_FILLERS[] = {
    {CONFIG_TABLE_ID, fill_config_cell},
    {INFO_TABLE_ID, fill_info_cell},
    {ADVANCED_TABLE_ID, fill_advanced_cell},
    {-1, nullptr},
};

} // namespace

void copy_cell_text(char *text, const char *source) {
    std::snprintf(text, TABLE_CELL_TEXT_SIZE, "%s", source);
}

void fill_table_cell(int32_t table_id, const void *context, int32_t row, int32_t column,
                     char *text) {
    // The loop tests fill, not table_id, so the closing {-1, nullptr} entry ends the scan and is
    // never matched, even for a table_id of -1.
    for (const table_entry *entry = CELL_FILLERS; entry->fill != nullptr; ++entry) {
        if (entry->table_id == table_id) {
            // The context passes through unchanged; each filler reads it as its row texts.
            entry->fill(static_cast<table_row_texts>(context), row, column, text);
            return;
        }
    }
    // The printer does not clear the buffer between cells, so an unknown table still
    // gets a defined (empty) cell.
    text[0] = '\0';
}
