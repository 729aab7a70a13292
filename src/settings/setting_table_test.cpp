/*
 * Checks setting_table with GoogleTest on its live rows. The rows must agree with one another and
 * with the lookup functions. Clamping, acceptance, word matching, value texts and word lists must
 * give the expected results. The advanced dialogue, fed one answer per question through
 * run_with_input, must ask every question in order and store each answer in its row's field.
 */
#include "settings/setting_table.h"

#include <cstdint>
#include <cstring>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "settings/advanced_dialogue.h"
#include "test_support.h"

namespace {

// Failure traces name a row by its label; only the sentinel has none.
std::string row_name(const setting_row &row) {
    return row.label != nullptr ? row.label : "<sentinel>";
}

TEST(SettingTableTest, RowsAreWellFormed) {
    std::set<char> letters;
    std::set<std::string> commands;
    int32_t rows = 0;
    for (const setting_row *row = setting_table; row->field != nullptr; ++row, ++rows) {
        SCOPED_TRACE(row_name(*row));
        ASSERT_NE(row->label, nullptr);
        if (row->option_letter != '\0') {
            // insert's second is false for a duplicate, so two rows sharing a letter fail here,
            // and the lookup must return this very row.
            EXPECT_TRUE(letters.insert(row->option_letter).second);
            EXPECT_EQ(setting_of_option(row->option_letter), row);
        }
        if (row->command != nullptr) {
            EXPECT_TRUE(commands.insert(row->command).second);
            EXPECT_EQ(setting_of_command(row->command), row);
        }
        if (row->effect_bit != 0) {
            // An effect row flips one bit of effect_flags, so it must point at that field.
            EXPECT_EQ(row->field, &player_settings::effect_flags);
        }
        if (row->words == nullptr && row->effect_bit == 0) {
            // Number rows need a real range; effect rows are exempt, since their lower and upper
            // are both 0.
            EXPECT_LT(row->lower, row->upper);
        }
        // A question that shows a range shows the one the dialogue accepts.
        if (row->question != nullptr && row->words == nullptr &&
            std::strchr(row->question, '[') != nullptr) {
            // For Reverb Delay, 40..200, this builds "[40-200]", which its question must contain.
            std::string range =
                "[" + std::to_string(row->lower) + "-" + std::to_string(row->upper) + "]";
            EXPECT_NE(std::string(row->question).find(range), std::string::npos);
        }
        if (row->table == SETTINGS_ADVANCED_TABLE && row->words == nullptr) {
            // A value text needs room for at least one character and the terminator.
            EXPECT_GT(row->room, 1u);
        }
    }
    EXPECT_EQ(rows, SETTING_COUNT);
    EXPECT_EQ(setting_table_rows(SETTINGS_SOUND_TABLE) +
                  setting_table_rows(SETTINGS_ADVANCED_TABLE),
              SETTING_COUNT);
    EXPECT_EQ(setting_of_option('\0'), nullptr);
    EXPECT_EQ(setting_of_option('x'), nullptr);
    // Command lookup is case-sensitive, so the upper-case name misses "volume".
    EXPECT_EQ(setting_of_command("VOLUME"), nullptr);
    EXPECT_EQ(setting_table_row(SETTINGS_SOUND_TABLE, -1), nullptr);
    // The advanced table has nine rows, indexes 0..8, so 9 is past its end.
    EXPECT_EQ(setting_table_row(SETTINGS_ADVANCED_TABLE, 9), nullptr);
    EXPECT_EQ(setting_table_row(SETTINGS_ADVANCED_TABLE, 0), &setting_table[SETTING_REVERB_DEPTH]);
}

TEST(SettingTableTest, ClampAndAcceptedValues) {
    const setting_row &volume = setting_table[SETTING_VOLUME];
    struct clamp_case {
        int64_t value;
        int32_t expected;
    } cases[] = {
        {0, 1},  {1, 1},         {767, 767}, {768, 768}, {769, 768}, {UINT32_MAX, 768},
        {-1, 1}, {INT32_MIN, 1},
    };
    // UINT32_MAX fits only in the int64_t parameter and must clamp to 768 rather than wrap; 0 and
    // negatives clamp up to 1.
    for (const clamp_case &c : cases)
        EXPECT_EQ(setting_clamp(volume, c.value), c.expected) << c.value;

    const setting_row &resampling = setting_table[SETTING_RESAMPLING];
    for (int32_t mode : {0, 1, 2, 3})
        EXPECT_EQ(setting_accepts(resampling, mode), 1) << mode;
    // The words cover 0..3 only; RESAMPLE is an alias for 0 and adds no value.
    for (int32_t mode : {-1, 4, INT32_MIN})
        EXPECT_EQ(setting_accepts(resampling, mode), 0) << mode;
    EXPECT_EQ(setting_accepts(setting_table[SETTING_SAMPLE_RATE], 22050), 1);
    EXPECT_EQ(setting_accepts(setting_table[SETTING_SAMPLE_RATE], 48000), 0);
    EXPECT_EQ(setting_accepts(setting_table[SETTING_REVERB_DELAY], 39), 0);
    EXPECT_EQ(setting_accepts(setting_table[SETTING_REVERB_DELAY], 40), 1);
}

TEST(SettingTableTest, WordsMatchByTheirRules) {
    struct match_case {
        setting_id id;
        const char *text;
        setting_match rule;
        int32_t expected; // -1: no word matches
    } cases[] = {
        {SETTING_RESAMPLING, "LINEAR", SETTING_MATCH_EXACT, 1},
        {SETTING_RESAMPLING, "linear", SETTING_MATCH_EXACT, -1},
        {SETTING_RESAMPLING, "RESAMPLE", SETTING_MATCH_EXACT, 0},
        {SETTING_RESAMPLING, "LINEARX", SETTING_MATCH_EXACT, -1},
        {SETTING_RESAMPLING, "linear", SETTING_MATCH_SHELL, 1},
        {SETTING_RESAMPLING, "Fir_Filter", SETTING_MATCH_SHELL, 3},
        {SETTING_RESAMPLING, "resample", SETTING_MATCH_SHELL, -1},
        {SETTING_RESAMPLING, "RESAMPLE", SETTING_MATCH_SHELL, 0},
        {SETTING_BYTE_ORDER, "little-endian", SETTING_MATCH_ANSWER, 1},
        {SETTING_BYTE_ORDER, "bigger", SETTING_MATCH_ANSWER, 0},
        {SETTING_BYTE_ORDER, "Little", SETTING_MATCH_ANSWER, -1},
        {SETTING_BYTE_ORDER, "lit", SETTING_MATCH_ANSWER, -1},
        {SETTING_TABLE_STYLE, "strong", SETTING_MATCH_ANSWER, 1},
        {SETTING_TABLE_STYLE, "strongest", SETTING_MATCH_ANSWER, -1},
        {SETTING_TABLE_STYLE, "boxed", SETTING_MATCH_ANSWER, 2},
        {SETTING_VOLUME, "1", SETTING_MATCH_EXACT, -1},
    };
    // Shell matching ignores case only for words marked any-case, so "resample" misses the
    // RESAMPLE alias. Byte order matches by prefix but keeps case, so "bigger" finds big while
    // "lit" and "Little" miss. Table style wants the whole word.
    for (const match_case &c : cases) {
        const setting_word *word = setting_word_matching(setting_table[c.id], c.text, c.rule);
        EXPECT_EQ(word != nullptr ? word->value : -1, c.expected) << c.text;
    }
}

TEST(SettingTableTest, ValueTextsAndWordLists) {
    const setting_row &resampling = setting_table[SETTING_RESAMPLING];
    EXPECT_STREQ(setting_value_text(resampling, 0), "No Interpolation");
    EXPECT_STREQ(setting_value_text(resampling, 3), "Fir Filter");
    // 4 has no word, so the row's other text shows; for table style 7 that is "boxed".
    EXPECT_STREQ(setting_value_text(resampling, 4), "Unknown");
    EXPECT_STREQ(setting_value_text(setting_table[SETTING_TABLE_STYLE], 7), "boxed");
    EXPECT_STREQ(setting_value_text(setting_table[SETTING_CHANNELS], 0), "Invalid");

    char text[64];
    setting_word_list(resampling, "|", text, sizeof text);
    // The alias RESAMPLE is not listed, so it is left out of the joined text.
    EXPECT_STREQ(text, "NO_INTERPOLATE|LINEAR|SPLINE|FIR_FILTER");
    setting_word_list(setting_table[SETTING_SAMPLE_RATE], ", ", text, sizeof text);
    EXPECT_STREQ(text, "11025, 16000, 22050, 24000, 32000, 44100");
    // Cut to the room, never past it, and always terminated.
    char small[10];
    std::memset(small, 'x', sizeof small);
    // Nine bytes of room: "NO_INTERPOLATE" does not fit, so 8 characters and a terminator are
    // written and byte 9 keeps its 'x'.
    setting_word_list(resampling, ", ", small, 9);
    EXPECT_EQ(std::strlen(small), 8u);
    EXPECT_EQ(small[9], 'x');
    setting_word_list(setting_table[SETTING_VOLUME], ", ", text, sizeof text);
    EXPECT_STREQ(text, "");
}

// The dialogue asks every row that has a question, and each answer lands in that row's
// field: the largest number, or the last word.
TEST(SettingTableTest, EveryQuestionIsAskedAndAnswered) {
    std::string input;
    std::string prompts;
    player_settings expected;
    default_settings(expected);
    for (const setting_row *row = setting_table; row->field != nullptr; ++row) {
        if (row->question == nullptr)
            continue;
        prompts += row->question;
        // Number rows are answered with their upper bound, word rows with their last word, which
        // the loop below leaves in answer.
        int32_t value = row->upper;
        std::string answer = std::to_string(value);
        if (row->words != nullptr) {
            for (const setting_word *word = row->words; word->word != nullptr; ++word) {
                answer = word->word;
                value = word->value;
            }
        }
        input += answer + "\n";
        expected.*row->field = value;
    }
    // The dialogue writes the global record, so resetting it before and after keeps this test
    // apart from the others.
    default_settings(settings);
    captured_output got = run_with_input(input, advanced_dialogue);
    EXPECT_EQ(got.out, prompts);
    // Fields without a question stay at their defaults in both records, so any answer stored in
    // the wrong field shows up here.
    EXPECT_EQ(std::memcmp(&settings, &expected, sizeof expected), 0);
    default_settings(settings);
}

} // namespace
