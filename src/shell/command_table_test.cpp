#include "shell/command_table.h"

#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "playback/module_state.h"
#include "settings/setting_table.h"
#include "settings/settings.h"
#include "tables/settings_tables.h"
#include "test_support.h"

namespace {

struct shell_settings : ::testing::Test {
    void SetUp() override {
        default_settings(settings);
        // No module: a new sample rate is only stored, not handed to a decoder.
        module_path = nullptr;
    }
    void TearDown() override { default_settings(settings); }

    // Runs the command row names with argument; nothing may go to standard error.
    static void run(const command_entry &command, const char *argument) {
        captured_output got = capture_output([&] { command.action(argument); });
        EXPECT_EQ(got.err, "") << command.command_name << " " << argument;
    }
};

// Every setting with a shell command in the settings table is a command of the shell that
// sets its field: an effect toggles, a setting with words takes each of them (in any case
// where the word allows it), a number is clamped to the range.
TEST_F(shell_settings, EverySettingCommandSetsItsField) {
    int32_t reached = 0;
    for (const setting_row *row = setting_table; row->field != nullptr; ++row) {
        if (row->command == nullptr)
            continue;
        ++reached;
        SCOPED_TRACE(row->command);
        const command_entry *command = find_command(row->command);
        ASSERT_NE(command, nullptr);
        EXPECT_EQ(command->needs_module, 0);
        if (row->effect_bit != 0) {
            int32_t before = settings.effect_flags;
            run(*command, nullptr);
            EXPECT_EQ(settings.effect_flags, before ^ row->effect_bit);
            run(*command, nullptr);
            EXPECT_EQ(settings.effect_flags, before);
            continue;
        }
        for (const setting_word *word = row->words; word != nullptr && word->word != nullptr;
             ++word) {
            run(*command, word->word);
            EXPECT_EQ(settings.*row->field, word->value) << word->word;
            if ((word->flags & SETTING_WORD_ANY_CASE) == 0)
                continue;
            settings.*row->field = -1;
            std::string lower = word->word;
            for (char &c : lower)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            run(*command, lower.c_str());
            EXPECT_EQ(settings.*row->field, word->value) << lower;
        }
        if (row->words == nullptr) {
            run(*command, std::to_string(row->upper + 1).c_str());
            EXPECT_EQ(settings.*row->field, row->upper);
            run(*command, std::to_string(row->lower - 1).c_str());
            EXPECT_EQ(settings.*row->field, row->lower);
        }
    }
    EXPECT_EQ(reached, 8);
}

struct command_table_fixture : ::testing::Test {
    void SetUp() override { default_settings(settings); }
    void TearDown() override { default_settings(settings); }
};

TEST_F(command_table_fixture, SetadvancedShowsTheTableThenAsks) {
    // The table's own texts have tests of their own; here it must come first, whole.
    std::string table = capture_output([] { show_advanced_table(); }).out;
    const command_entry *setadvanced = find_command("setadvanced");
    ASSERT_NE(setadvanced, nullptr);
    captured_output got = run_with_input("70\n\n\n\n\n\nbig\nboxed\n3\n",
                                         [&] { setadvanced->action("ignored argument"); });
    EXPECT_EQ(got.out, table + "Reverb Depth [0-100]? "
                               "Reverb Delay in ms. [40-200]? "
                               "Bass Amount [0-100]? "
                               "Bass Range in Hz. [10-100]? "
                               "Surround Depth [0-100]? "
                               "Surround Delay in ms. [5-40]? "
                               "local endianness [little-endian, big-endian]? "
                               "appareance [classic, strong, boxed]? "
                               "verbosity level? ");
    EXPECT_EQ(got.err, "");
    EXPECT_EQ(settings.reverb_depth, 70);
    EXPECT_EQ(settings.little_endian, 0);
    EXPECT_EQ(settings.table_style, 2);
    EXPECT_EQ(settings.verbosity_level, 3);

    // The new values show in the next table.
    std::vector<std::string> lines = text_lines(capture_output([] { show_advanced_table(); }).out);
    ASSERT_EQ(lines.size(), 19u);
    EXPECT_EQ(lines[0], "/---------------+---------------\\");
    EXPECT_EQ(lines[1], "|Reverb Depth   |70             |");
    EXPECT_EQ(lines[13], "|Endianness     |big-endian     |");
}

} // namespace
