#include "shell/module_commands.h"

#include <string>

#include <gtest/gtest.h>

#include "module_writer.h"
#include "playback/module_loader.h"
#include "playback/module_state.h"
#include "settings/settings.h"
#include "tables/info_table.h"
#include "test_support.h"

namespace {

// A short song in format, named "Loader Test", from the module writer's text form.
module_description small_module(module_format format) {
    static const char *const FORMAT_WORDS[] = {"mod", "s3m", "xm", "it"};
    module_description desc;
    std::string error;
    bool instruments = format == module_format::xm || format == module_format::it;
    std::string text = std::string("format ") + FORMAT_WORDS[static_cast<int>(format)] +
                       "\nname Loader Test\nsample square 16 4 beep\n" +
                       (instruments ? "instrument beeper\n" : "") + "pattern 0\nnote 0 0 C-4 1\n";
    EXPECT_TRUE(parse_module_description(text, desc, error)) << error;
    return desc;
}

struct open_fixture : ::testing::Test {
    void SetUp() override {
        default_settings(settings);
        settings.verbosity_level = 0; // the table has tests of its own
        unload_module();
    }
    void TearDown() override { unload_module(); }

    temp_dir dir;
};

TEST_F(open_fixture, OpenCommandOwnsItsCopy) {
    std::string good = dir.file("good.xm");
    ASSERT_TRUE(write_module_file(small_module(module_format::xm), good));

    captured_output usage = capture_output([] { open_command(nullptr); });
    EXPECT_EQ(usage.err, "usage: open <file>\n");
    EXPECT_EQ(capture_output([] { open_command(""); }).err, "usage: open <file>\n");
    EXPECT_EQ(module_path, nullptr);

    open_command(good.c_str());
    ASSERT_NE(module_path, nullptr);
    EXPECT_NE(module_path, good.c_str());
    EXPECT_EQ(module_path_owned, 1);

    // Without an argument the loaded module stays; a bad file leaves none at all.
    capture_output([] { open_command(nullptr); });
    EXPECT_NE(module_path, nullptr);
    std::string bad = dir.file("nothing-here");
    captured_output failed = capture_output([&] { open_command(bad.c_str()); });
    EXPECT_NE(failed.err.find("CAN'T stat"), std::string::npos);
    EXPECT_EQ(module_path, nullptr);
    EXPECT_EQ(module_path_owned, 0);
}

// The loader is silent about a file the decoder refuses; open names it, once, and a loaded
// module is gone afterwards as after any failed open.
TEST_F(open_fixture, OpenReportsAFileTheDecoderRefuses) {
    std::string good = dir.file("good.xm");
    ASSERT_TRUE(write_module_file(small_module(module_format::xm), good));
    std::string text = dir.file("notes.txt");
    ASSERT_TRUE(write_file(text, "shopping list: milk, eggs\n"));
    open_command(good.c_str());
    ASSERT_NE(module_path, nullptr);
    captured_output refused = capture_output([&] { open_command(text.c_str()); });
    EXPECT_EQ(refused.err, ">>> ERROR: \"" + text + "\": not a module the decoder can read\n");
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(module_path, nullptr);
    // The next failure is reported for what it is, not as a refusal again.
    std::string empty = dir.file("empty.it");
    ASSERT_TRUE(write_file(empty, ""));
    EXPECT_EQ(capture_output([&] { open_command(empty.c_str()); }).err,
              ">>> ERROR: size of \"" + empty + "\" is zero!\n");
}

// open shows the information table of the module it loaded, as the loader does not.
TEST_F(open_fixture, OpenPrintsTheInformationTable) {
    settings.verbosity_level = 1;
    std::string good = dir.file("good.s3m");
    ASSERT_TRUE(write_module_file(small_module(module_format::s3m), good));
    captured_output opened = capture_output([&] { open_command(good.c_str()); });
    EXPECT_EQ(opened.err, "");
    EXPECT_NE(opened.out.find("|Format:               |Scream Tracker 3 (S3M)|\n"),
              std::string::npos)
        << opened.out;
    EXPECT_EQ(opened.out, capture_output([] { show_info_table(); }).out);
}

} // namespace
