/*
 * Tests loading a module file into the shared module state. It covers each format built by
 * small_module, trailing blanks trimmed from a borrowed path, failures that are reported and leave
 * nothing loaded, and open_module keeping its own copy of the path. The fixture resets settings
 * and unloads before and after each test, so no module carries over from one test to the next.
 */
#include "playback/module_loader.h"

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "console/text.h"
#include "module_writer.h"
#include "playback/engine_modplug.h"
#include "playback/module_state.h"
#include "settings/settings.h"
#include "test_support.h"

namespace {

// Builds a four-channel song with one pattern whose first row plays note 49 on channel 0 with
// instrument 1; only XM and IT get an instrument, named beeper.
module_description small_module(module_format format) {
    module_description desc;
    desc.format = format;
    desc.name = "Loader Test";
    desc.channels = 4;
    mw_sample sample;
    sample.name = "beep";
    for (int i = 0; i < 64; ++i)
        sample.data.push_back(static_cast<int8_t>(i % 16 < 8 ? 60 : -60));
    desc.samples.push_back(sample);
    if (format == module_format::xm || format == module_format::it)
        desc.instruments.push_back({"beeper", {0}});
    mw_pattern pattern;
    pattern.cells.push_back({.row = 0, .channel = 0, .note = 49, .instrument = 1});
    desc.patterns.push_back(pattern);
    desc.orders = {0};
    return desc;
}

struct loader_fixture : ::testing::Test {
    void SetUp() override {
        default_settings(settings);
        settings.verbosity_level = 0; // the table has tests of its own
        // Unloading first means each test starts with module_path null and module_path_owned 0.
        unload_module();
    }
    void TearDown() override { unload_module(); }

    // Loads path as a borrowed command-line word would be, returning what was printed.
    captured_output load_borrowed(std::string &path) {
        // The loader trims trailing blanks in this buffer, so path must be a mutable string that
        // outlives the load.
        module_path = path.data();
        module_path_owned = 0;
        return capture_output([] { load_module(); });
    }
    temp_dir dir;
};

TEST_F(loader_fixture, LoadsEachFormatAndTrimsTrailingBlanks) {
    for (module_format format :
         {module_format::mod, module_format::s3m, module_format::xm, module_format::it}) {
        std::string path = dir.file("song");
        ASSERT_TRUE(write_module_file(small_module(format), path));
        // The path followed by space, tab, space; after the load, module_path must read as the
        // path alone.
        std::string word = path + " \t ";
        captured_output got = load_borrowed(word);
        EXPECT_EQ(got.err, "");
        ASSERT_NE(module_path, nullptr);
        EXPECT_STREQ(module_path, path.c_str());
        EXPECT_STREQ(ModPlug_GetName(modplug_file(loaded_module)), "Loader Test");
        unload_module();
        // Unloading clears the path and the ownership flag together.
        EXPECT_EQ(module_path, nullptr);
        EXPECT_EQ(module_path_owned, 0);
    }
}

TEST_F(loader_fixture, FailuresReportAndLeaveNoModule) {
    ASSERT_TRUE(write_file(dir.file("empty.mod"), ""));
    ASSERT_TRUE(write_file(dir.file("text.mod"), "this is not a module at all\n"));
    std::string missing = dir.file("missing.mod");
    struct failure_case {
        std::string path;
        std::string err;
        const char *reason;
    } cases[] = {
        {missing, ">>> ERROR: CAN'T stat(\"" + missing + "\"): No such file or directory\n",
         "No such file or directory"},
        {dir.file("empty.mod"), ">>> ERROR: size of \"" + dir.file("empty.mod") + "\" is zero!\n",
         "the file is empty"},
        {dir.path, ">>> ERROR: CAN'T read(): Is a directory\n", "Is a directory"},
        {dir.file("text.mod"), "", "not a module the decoder can read"},
    };
    for (failure_case &c : cases) {
        SCOPED_TRACE(c.path);
        // The directory fails at read() rather than at stat(). The text file fails without
        // printing anything, so only module_load_failure gives its reason.
        captured_output got = load_borrowed(c.path);
        EXPECT_EQ(got.err, c.err);
        EXPECT_EQ(got.out, "");
        // No failure may leave a path set or an ownership flag raised.
        EXPECT_EQ(module_path, nullptr);
        EXPECT_EQ(module_path_owned, 0);
        EXPECT_STREQ(module_load_failure(), c.reason);
    }
}

// Loading prints nothing, whatever the verbosity: the callers that show the information
// table print it. open_module keeps a copy of the path it is given.
TEST_F(loader_fixture, OpenModuleLoadsACopyAndPrintsNothing) {
    // Verbosity is raised on purpose: even then, neither way of loading may print anything.
    settings.verbosity_level = 1;
    std::string good = dir.file("good.it");
    ASSERT_TRUE(write_module_file(small_module(module_format::it), good));
    std::string word = good;
    captured_output loaded = load_borrowed(word);
    EXPECT_EQ(loaded.out, "");
    EXPECT_EQ(loaded.err, "");
    unload_module();

    std::string path = good;
    int result = 0;
    captured_output opened = capture_output([&] { result = open_module(path.c_str()); });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(opened.out, "");
    EXPECT_EQ(opened.err, "");
    // Overwrites the caller's string after the call. module_path still matching good shows that
    // open_module copied the path, and the flag marks that copy as owned.
    path.assign(path.size(), 'x');
    ASSERT_NE(module_path, nullptr);
    EXPECT_STREQ(module_path, good.c_str());
    EXPECT_EQ(module_path_owned, 1);
}

} // namespace
