/*
 * Tests the two settings tables by capturing what show_config_table and show_advanced_table print.
 * The output is compared with expected whole texts or with single cell lines. Settings are a
 * shared global, so the fixture resets them to the defaults before and after each test, and
 * table-driven tests reset them again for each case. The cases cover each style, every word a row
 * can show, cut and unsigned value texts, effect bits, extreme values that must keep the frame
 * intact, and cells outside either table.
 */
#include "tables/settings_tables.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "settings/setting_table.h"
#include "settings/settings.h"
#include "tables/table_cells.h"
#include "tables/table_printer.h"
#include "test_support.h"

namespace {

// The value cell of a printed cell line, without its padding.
std::string value_of(const std::string &line) {
    // Searching from index 1 skips the line's opening bar, so first is the bar between label and
    // value and last is the closing bar.
    size_t first = line.find('|', 1);
    size_t last = line.rfind('|');
    // A line without two inner bars returns a marker text, so the comparison fails with the line
    // shown instead of cutting at npos.
    if (first == std::string::npos || last <= first)
        return "<no value cell in " + line + ">";
    std::string value = line.substr(first + 1, last - first - 1);
    // Trailing padding is cut; a value made only of spaces becomes empty, because npos + 1 wraps
    // to 0.
    return value.substr(0, value.find_last_not_of(' ') + 1);
}

struct settings_tables : ::testing::Test {
    // Both hooks reset the global settings, so a change made in one test never reaches the next.
    void SetUp() override { default_settings(settings); }
    void TearDown() override { default_settings(settings); }

    // What the table action prints; nothing may go to standard error.
    static std::string printed(void (*show)()) {
        captured_output got = capture_output([&] { show(); });
        // Checked on every print, so each test also proves that the tables write nothing to
        // standard error.
        EXPECT_EQ(got.err, "");
        return got.out;
    }

    // The printed line of cell row `row` (rules and cell lines alternate, rule first).
    static std::string row_line(void (*show)(), int row) {
        std::vector<std::string> lines = text_lines(printed(show));
        size_t index = 1 + 2 * static_cast<size_t>(row);
        // A missing line yields "<missing>", so the comparison fails readably instead of indexing
        // past the end.
        return index < lines.size() ? lines[index] : "<missing>";
    }
};

// The sound table with default settings in the classic style: eight rows, cells 17 wide counting
// one bar, so each line is 35 characters.
const char *const CONFIG_DEFAULT_CLASSIC = "+----------------+----------------+\n"
                                           "|Sampling Rate:  |44.100 kHz      |\n"
                                           "+----------------+----------------+\n"
                                           "|Resampling Mode:|Spline          |\n"
                                           "+----------------+----------------+\n"
                                           "|Noise Reduction:|NO              |\n"
                                           "+----------------+----------------+\n"
                                           "|Reverb:         |NO              |\n"
                                           "+----------------+----------------+\n"
                                           "|Megabass:       |NO              |\n"
                                           "+----------------+----------------+\n"
                                           "|Surround:       |NO              |\n"
                                           "+----------------+----------------+\n"
                                           "|Channels:       |Stereo          |\n"
                                           "+----------------+----------------+\n"
                                           "|Master Volume:  |128             |\n"
                                           "+----------------+----------------+\n";

// The advanced table's defaults in the classic style: nine rows at the fixed cell width of 16,
// lines of 33 characters, and labels without a colon.
const char *const ADVANCED_DEFAULT_CLASSIC = "+---------------+---------------+\n"
                                             "|Reverb Depth   |20             |\n"
                                             "+---------------+---------------+\n"
                                             "|Reverb Delay   |60 ms          |\n"
                                             "+---------------+---------------+\n"
                                             "|Bass Amount    |40             |\n"
                                             "+---------------+---------------+\n"
                                             "|Bass Range     |50 Hz          |\n"
                                             "+---------------+---------------+\n"
                                             "|Surround Depth |50             |\n"
                                             "+---------------+---------------+\n"
                                             "|Surround Delay |20 ms          |\n"
                                             "+---------------+---------------+\n"
                                             "|Endianness     |little-endian  |\n"
                                             "+---------------+---------------+\n"
                                             "|Appareance     |classic        |\n"
                                             "+---------------+---------------+\n"
                                             "|Verbosity      |1              |\n"
                                             "+---------------+---------------+\n";

TEST_F(settings_tables, DefaultsInEachStyle) {
    EXPECT_EQ(printed(show_config_table), CONFIG_DEFAULT_CLASSIC);
    EXPECT_EQ(printed(show_advanced_table), ADVANCED_DEFAULT_CLASSIC);

    // Style 1 draws every rule with '=' but keeps '+' at the joins and '|' in the cell lines.
    settings.table_style = 1;
    EXPECT_EQ(printed(show_config_table), "+================+================+\n"
                                          "|Sampling Rate:  |44.100 kHz      |\n"
                                          "+================+================+\n"
                                          "|Resampling Mode:|Spline          |\n"
                                          "+================+================+\n"
                                          "|Noise Reduction:|NO              |\n"
                                          "+================+================+\n"
                                          "|Reverb:         |NO              |\n"
                                          "+================+================+\n"
                                          "|Megabass:       |NO              |\n"
                                          "+================+================+\n"
                                          "|Surround:       |NO              |\n"
                                          "+================+================+\n"
                                          "|Channels:       |Stereo          |\n"
                                          "+================+================+\n"
                                          "|Master Volume:  |128             |\n"
                                          "+================+================+\n");

    // Style 2 changes only the four outer corners, '/' and '\' at the top and bottom. The inner
    // rules stay classic, and the Appareance row reads boxed.
    settings.table_style = 2;
    EXPECT_EQ(printed(show_advanced_table), "/---------------+---------------\\\n"
                                            "|Reverb Depth   |20             |\n"
                                            "+---------------+---------------+\n"
                                            "|Reverb Delay   |60 ms          |\n"
                                            "+---------------+---------------+\n"
                                            "|Bass Amount    |40             |\n"
                                            "+---------------+---------------+\n"
                                            "|Bass Range     |50 Hz          |\n"
                                            "+---------------+---------------+\n"
                                            "|Surround Depth |50             |\n"
                                            "+---------------+---------------+\n"
                                            "|Surround Delay |20 ms          |\n"
                                            "+---------------+---------------+\n"
                                            "|Endianness     |little-endian  |\n"
                                            "+---------------+---------------+\n"
                                            "|Appareance     |boxed          |\n"
                                            "+---------------+---------------+\n"
                                            "|Verbosity      |1              |\n"
                                            "\\---------------+---------------/\n");
}

TEST_F(settings_tables, PrintedWhateverTheVerbosity) {
    settings.verbosity_level = 0;
    EXPECT_EQ(printed(show_config_table), CONFIG_DEFAULT_CLASSIC);
    std::string advanced = printed(show_advanced_table);
    ASSERT_EQ(text_lines(advanced).size(), 19u);
    EXPECT_EQ(text_lines(advanced)[17], "|Verbosity      |0              |");
}

TEST_F(settings_tables, UnknownStyleKeepsTheClassicFrame) {
    // An out-of-range style keeps the classic frame while the Appareance row still shows a word:
    // boxed for 5, as for -1 in ValueTexts.
    settings.table_style = 5;
    EXPECT_EQ(printed(show_config_table), CONFIG_DEFAULT_CLASSIC);
    std::string advanced = printed(show_advanced_table);
    std::vector<std::string> lines = text_lines(advanced);
    ASSERT_EQ(lines.size(), 19u);
    // Both outer rules are checked, to prove that no corner character of style 2 appears.
    EXPECT_EQ(lines.front(), "+---------------+---------------+");
    EXPECT_EQ(lines[15], "|Appareance     |boxed          |");
    EXPECT_EQ(lines.back(), "+---------------+---------------+");
}

// One field changed from the defaults and the cell line it must give.
struct value_case {
    const char *name;
    // Applied after the defaults are restored, so each case differs from them in this one field.
    std::function<void()> change;
    void (*show)();
    // The cell row, which row_line turns into a line index.
    int row;
    const char *line;
};

// The advanced cases show each value cut to its row's room minus the terminator. Most rows keep
// seven characters, so -1234567 shows as -123456 and "12345 ms" as "12345 m". Verbosity keeps
// three, so 1234 shows as 123 and -123 as -12. Surround delay has room for "-2147483647 ms".
TEST_F(settings_tables, ValueTexts) {
    // The rate shows in kHz with three decimals even for rates not offered, 0 included. Numbers
    // outside a row's word list show Unknown or Invalid. The master volume prints unsigned, so -1
    // reads 4294967295.
    const value_case cases[] = {
        {"rate 11025", [] { settings.sample_rate = 11025; }, show_config_table, 0,
         "|Sampling Rate:  |11.025 kHz      |"},
        {"rate 22050", [] { settings.sample_rate = 22050; }, show_config_table, 0,
         "|Sampling Rate:  |22.050 kHz      |"},
        {"rate 0", [] { settings.sample_rate = 0; }, show_config_table, 0,
         "|Sampling Rate:  |0.000 kHz       |"},
        {"nearest", [] { settings.resampling_mode = 0; }, show_config_table, 1,
         "|Resampling Mode:|No Interpolation|"},
        {"linear", [] { settings.resampling_mode = 1; }, show_config_table, 1,
         "|Resampling Mode:|Linear          |"},
        {"fir", [] { settings.resampling_mode = 3; }, show_config_table, 1,
         "|Resampling Mode:|Fir Filter      |"},
        {"mode 4", [] { settings.resampling_mode = 4; }, show_config_table, 1,
         "|Resampling Mode:|Unknown         |"},
        {"mode 9", [] { settings.resampling_mode = 9; }, show_config_table, 1,
         "|Resampling Mode:|Unknown         |"},
        {"mode -1", [] { settings.resampling_mode = -1; }, show_config_table, 1,
         "|Resampling Mode:|Unknown         |"},
        {"mono", [] { settings.channel_count = 1; }, show_config_table, 6,
         "|Channels:       |Mono            |"},
        {"3 channels", [] { settings.channel_count = 3; }, show_config_table, 6,
         "|Channels:       |Invalid         |"},
        {"0 channels", [] { settings.channel_count = 0; }, show_config_table, 6,
         "|Channels:       |Invalid         |"},
        {"volume 768", [] { settings.master_volume = 768; }, show_config_table, 7,
         "|Master Volume:  |768             |"},
        {"volume -1", [] { settings.master_volume = -1; }, show_config_table, 7,
         "|Master Volume:  |4294967295      |"},
        {"depth 100", [] { settings.reverb_depth = 100; }, show_advanced_table, 0,
         "|Reverb Depth   |100            |"},
        {"depth fills its room", [] { settings.reverb_depth = -1234567; }, show_advanced_table, 0,
         "|Reverb Depth   |-123456        |"},
        {"delay fills its room", [] { settings.reverb_delay = 1234; }, show_advanced_table, 1,
         "|Reverb Delay   |1234 ms        |"},
        {"delay cut to its room", [] { settings.reverb_delay = 12345; }, show_advanced_table, 1,
         "|Reverb Delay   |12345 m        |"},
        {"amount cut", [] { settings.bass_amount = 12345678; }, show_advanced_table, 2,
         "|Bass Amount    |1234567        |"},
        {"range", [] { settings.bass_range = 10; }, show_advanced_table, 3,
         "|Bass Range     |10 Hz          |"},
        {"range cut", [] { settings.bass_range = 12345; }, show_advanced_table, 3,
         "|Bass Range     |12345 H        |"},
        {"surround depth cut", [] { settings.surround_depth = 99999999; }, show_advanced_table, 4,
         "|Surround Depth |9999999        |"},
        {"surround delay has more room", [] { settings.surround_delay = -2147483647; },
         show_advanced_table, 5, "|Surround Delay |-2147483647 ms |"},
        {"big-endian", [] { settings.little_endian = 0; }, show_advanced_table, 6,
         "|Endianness     |big-endian     |"},
        {"byte order 7", [] { settings.little_endian = 7; }, show_advanced_table, 6,
         "|Endianness     |little-endian  |"},
        {"byte order -1", [] { settings.little_endian = -1; }, show_advanced_table, 6,
         "|Endianness     |little-endian  |"},
        {"strong", [] { settings.table_style = 1; }, show_advanced_table, 7,
         "|Appareance     |strong         |"},
        {"style -1", [] { settings.table_style = -1; }, show_advanced_table, 7,
         "|Appareance     |boxed          |"},
        {"verbosity 3", [] { settings.verbosity_level = 3; }, show_advanced_table, 8,
         "|Verbosity      |3              |"},
        {"verbosity 1234", [] { settings.verbosity_level = 1234; }, show_advanced_table, 8,
         "|Verbosity      |123            |"},
        {"verbosity -1", [] { settings.verbosity_level = -1; }, show_advanced_table, 8,
         "|Verbosity      |-1             |"},
        {"verbosity -123", [] { settings.verbosity_level = -123; }, show_advanced_table, 8,
         "|Verbosity      |-12            |"},
    };
    for (const value_case &c : cases) {
        // Defaults are restored for every case, so one case's change never shows in the next
        // case's line.
        default_settings(settings);
        c.change();
        // The case name is streamed so that a failure tells which case broke.
        EXPECT_EQ(row_line(c.show, c.row), c.line) << c.name;
    }
}

// Every row of the settings table has its line in its table, in the table's order, and
// shows each of its words' texts when the field holds the word's value.
TEST_F(settings_tables, EverySettingRowIsShown) {
    // Both tables are walked through the same setting table rows the printers use, so a row added
    // to either must appear in its table.
    for (setting_table_id table : {SETTINGS_SOUND_TABLE, SETTINGS_ADVANCED_TABLE}) {
        void (*show)() = table == SETTINGS_SOUND_TABLE ? show_config_table : show_advanced_table;
        // One rule line sits above and below each cell row, giving 1 + 2 * rows lines.
        EXPECT_EQ(text_lines(printed(show)).size(),
                  1 + 2 * static_cast<size_t>(setting_table_rows(table)));
        for (int32_t index = 0; index < setting_table_rows(table); ++index) {
            const setting_row &row = *setting_table_row(table, index);
            SCOPED_TRACE(row.label);
            default_settings(settings);
            // rfind at position 0 matches only at the start, so this asks that the cell line begin
            // with a bar and the row's label.
            EXPECT_EQ(row_line(show, index).rfind(std::string("|") + row.label, 0), 0u);
            // Rows without words have nothing to cycle through. The sample rate row is skipped
            // because its value always prints in kHz, before any word lookup.
            if (row.words == nullptr || row.field == &player_settings::sample_rate)
                continue;
            // The word list ends at an entry whose word is null; only entries with a shown text
            // are checked.
            for (const setting_word *word = row.words; word->word != nullptr; ++word) {
                if (word->shown == nullptr)
                    continue;
                // The field is set through the row's member pointer, the same one the printers
                // read.
                settings.*row.field = word->value;
                EXPECT_EQ(value_of(row_line(show, index)), word->shown);
            }
        }
    }
}

// Each effect row reads one bit of effect_flags: 2 for noise reduction, 4 for reverb, 8 for
// megabass and 16 for surround.
TEST_F(settings_tables, EffectRowsFollowTheirOwnBits) {
    struct effect_case {
        int32_t flags;
        const char *noise_reduction, *reverb, *megabass, *surround;
    } cases[] = {
        {1, "NO", "NO", "NO", "NO"},
        {30, "YES", "YES", "YES", "YES"},
        {2, "YES", "NO", "NO", "NO"},
        {4, "NO", "YES", "NO", "NO"},
        {8, "NO", "NO", "YES", "NO"},
        {16, "NO", "NO", "NO", "YES"},
        {1 | 4 | 16, "NO", "YES", "NO", "YES"},
        {-32, "NO", "NO", "NO", "NO"},
        {INT32_MAX, "YES", "YES", "YES", "YES"},
    };
    for (const effect_case &c : cases) {
        // Bit 1 and the bits above 16 belong to no row. So 1 shows all NO, -32 has the bits 1 to
        // 16 clear and also shows all NO, and INT32_MAX has all four set.
        settings.effect_flags = c.flags;
        std::vector<std::string> lines = text_lines(printed(show_config_table));
        ASSERT_EQ(lines.size(), 17u);
        EXPECT_EQ(value_of(lines[5]), c.noise_reduction) << c.flags;
        EXPECT_EQ(value_of(lines[7]), c.reverb) << c.flags;
        EXPECT_EQ(value_of(lines[9]), c.megabass) << c.flags;
        EXPECT_EQ(value_of(lines[11]), c.surround) << c.flags;
    }
}

void set_every_field(int32_t value) {
    // Brace-initializes player_settings with the same value in each of its fourteen listed
    // positions.
    settings = player_settings{value, value, value, value, value, value, value,
                               value, value, value, value, value, value, value};
}

// Every line as wide as the frame, rules where rules belong, and the inner bar in place.
void expect_intact_frame(const std::string &text, size_t rows, size_t cell_width) {
    std::vector<std::string> lines = text_lines(text);
    // A table of rows cells has 2 * rows + 1 lines, and each line is two cells of cell_width plus
    // the closing character.
    ASSERT_EQ(lines.size(), 2 * rows + 1);
    for (size_t i = 0; i < lines.size(); ++i) {
        ASSERT_EQ(lines[i].size(), 2 * cell_width + 1) << "line " << i << ": " << lines[i];
        // Odd lines are cell lines, with bars at the start, at cell_width between the two cells,
        // and at the end.
        if (i % 2 == 1) {
            EXPECT_EQ(lines[i][0], '|') << lines[i];
            EXPECT_EQ(lines[i][cell_width], '|') << lines[i];
            EXPECT_EQ(lines[i][2 * cell_width], '|') << lines[i];
        }
    }
}

TEST_F(settings_tables, ExtremeValuesKeepTheFrame) {
    // With INT32_MIN everywhere, the rate becomes -2147483.648 kHz, sixteen characters that fill
    // its cell exactly. The volume prints unsigned as 2147483648, and every effect reads NO, since
    // only the sign bit is set.
    set_every_field(INT32_MIN);
    std::string config = printed(show_config_table);
    EXPECT_EQ(config, "+----------------+----------------+\n"
                      "|Sampling Rate:  |-2147483.648 kHz|\n"
                      "+----------------+----------------+\n"
                      "|Resampling Mode:|Unknown         |\n"
                      "+----------------+----------------+\n"
                      "|Noise Reduction:|NO              |\n"
                      "+----------------+----------------+\n"
                      "|Reverb:         |NO              |\n"
                      "+----------------+----------------+\n"
                      "|Megabass:       |NO              |\n"
                      "+----------------+----------------+\n"
                      "|Surround:       |NO              |\n"
                      "+----------------+----------------+\n"
                      "|Channels:       |Invalid         |\n"
                      "+----------------+----------------+\n"
                      "|Master Volume:  |2147483648      |\n"
                      "+----------------+----------------+\n");
    // Advanced values are cut to their rooms, seven characters or three for verbosity, while
    // surround delay keeps all its digits, its sign and its unit.
    std::string advanced = printed(show_advanced_table);
    EXPECT_EQ(advanced, "+---------------+---------------+\n"
                        "|Reverb Depth   |-214748        |\n"
                        "+---------------+---------------+\n"
                        "|Reverb Delay   |-214748        |\n"
                        "+---------------+---------------+\n"
                        "|Bass Amount    |-214748        |\n"
                        "+---------------+---------------+\n"
                        "|Bass Range     |-214748        |\n"
                        "+---------------+---------------+\n"
                        "|Surround Depth |-214748        |\n"
                        "+---------------+---------------+\n"
                        "|Surround Delay |-2147483648 ms |\n"
                        "+---------------+---------------+\n"
                        "|Endianness     |little-endian  |\n"
                        "+---------------+---------------+\n"
                        "|Appareance     |boxed          |\n"
                        "+---------------+---------------+\n"
                        "|Verbosity      |-21            |\n"
                        "+---------------+---------------+\n");

    // INT32_MAX sets every bit below the sign, so all four effects read YES and the rate prints
    // 2147483.647 kHz.
    set_every_field(INT32_MAX);
    config = printed(show_config_table);
    EXPECT_EQ(config, "+----------------+----------------+\n"
                      "|Sampling Rate:  |2147483.647 kHz |\n"
                      "+----------------+----------------+\n"
                      "|Resampling Mode:|Unknown         |\n"
                      "+----------------+----------------+\n"
                      "|Noise Reduction:|YES             |\n"
                      "+----------------+----------------+\n"
                      "|Reverb:         |YES             |\n"
                      "+----------------+----------------+\n"
                      "|Megabass:       |YES             |\n"
                      "+----------------+----------------+\n"
                      "|Surround:       |YES             |\n"
                      "+----------------+----------------+\n"
                      "|Channels:       |Invalid         |\n"
                      "+----------------+----------------+\n"
                      "|Master Volume:  |2147483647      |\n"
                      "+----------------+----------------+\n");
    advanced = printed(show_advanced_table);
    EXPECT_EQ(advanced, "+---------------+---------------+\n"
                        "|Reverb Depth   |2147483        |\n"
                        "+---------------+---------------+\n"
                        "|Reverb Delay   |2147483        |\n"
                        "+---------------+---------------+\n"
                        "|Bass Amount    |2147483        |\n"
                        "+---------------+---------------+\n"
                        "|Bass Range     |2147483        |\n"
                        "+---------------+---------------+\n"
                        "|Surround Depth |2147483        |\n"
                        "+---------------+---------------+\n"
                        "|Surround Delay |2147483647 ms  |\n"
                        "+---------------+---------------+\n"
                        "|Endianness     |little-endian  |\n"
                        "+---------------+---------------+\n"
                        "|Appareance     |boxed          |\n"
                        "+---------------+---------------+\n"
                        "|Verbosity      |214            |\n"
                        "+---------------+---------------+\n");

    // Other values at the edges of the rooms, and the three drawable styles.
    for (int32_t value : {-1, -9999999, -99999999, 99999999, 999999999, -1000000000}) {
        // Values of varied length in all three drawable styles: wherever a text is cut or padded,
        // the frame must keep its width and its bar positions.
        for (int32_t style : {0, 1, 2}) {
            set_every_field(value);
            settings.table_style = style;
            // The sound table has 8 rows at width 17; the advanced table has 9 rows at width 16.
            expect_intact_frame(printed(show_config_table), 8, 17);
            expect_intact_frame(printed(show_advanced_table), 9, 16);
        }
    }
}

TEST_F(settings_tables, CellsOutsideTheTablesAreEmpty) {
    // No print is running: the fillers must not read the values for these cells.
    struct cell {
        int32_t table_id, row, column;
    } cells[] = {
        {CONFIG_TABLE_ID, 8, 0},    {CONFIG_TABLE_ID, 8, 1},
        {CONFIG_TABLE_ID, -1, 1},   {CONFIG_TABLE_ID, INT32_MIN, 0},
        {CONFIG_TABLE_ID, 0, 2},    {CONFIG_TABLE_ID, 7, -1},
        {ADVANCED_TABLE_ID, 9, 0},  {ADVANCED_TABLE_ID, 9, 1},
        {ADVANCED_TABLE_ID, -1, 0}, {ADVANCED_TABLE_ID, INT32_MAX, 1},
        {ADVANCED_TABLE_ID, 0, 2},  {ADVANCED_TABLE_ID, 8, INT32_MIN},
    };
    for (const cell &c : cells) {
        // The buffer starts non-empty, so the check proves that the filler writes an empty text
        // rather than leaving the buffer as it was.
        char text[TABLE_CELL_TEXT_SIZE] = "stale";
        // Rows past either end, INT32_MIN and INT32_MAX included, and columns outside 0 and 1 are
        // all asked through fill_table_cell with each table's id.
        fill_table_cell(c.table_id, nullptr, c.row, c.column, text);
        EXPECT_STREQ(text, "") << c.table_id << " " << c.row << " " << c.column;
    }
}

} // namespace
