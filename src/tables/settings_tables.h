#pragma once
// The two settings tables: the sound settings (`config`) and the advanced effect,
// appearance and output settings (`advanced`, and the first step of `setadvanced`).

#include <cstdint>

/// Prints the sound settings table (eight label/value rows, no title) to standard output in
/// the current table style, whatever the verbosity.
void show_config_table();

/// Prints the advanced settings table (nine label/value rows, no title) to standard output
/// in the current table style, whatever the verbosity.
/// Ends the program with status 3 when memory runs out.
void show_advanced_table();

/// fill_table_cell's part for the sound settings table: column 0 the label show_config_table
/// handed over in values, column 1 the value of settings; any other cell is empty.
void fill_config_cell(const char *const *values, int32_t row, int32_t column, char *text);

/// fill_table_cell's part for the advanced settings table: column 0 the label, column 1 the
/// value text show_advanced_table prepared in values; any other cell is empty.
void fill_advanced_cell(const char *const *values, int32_t row, int32_t column, char *text);
