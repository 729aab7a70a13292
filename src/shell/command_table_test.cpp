#include "shell/command_table.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "settings/settings.h"
#include "tables/settings_tables.h"
#include "test_support.h"

namespace {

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
