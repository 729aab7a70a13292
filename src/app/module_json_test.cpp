/*
 * Tests describe_loaded_module on modules written to a temporary directory in each format. It
 * checks the key set and values against the decoder's own answers, and the conversion of titles,
 * names and messages to UTF-8. It checks the count of stored patterns against the order list's
 * length, and the base64 key for paths that are not UTF-8. The fixture resets the settings and
 * unloads any module around each test; load writes a module_description to a file and loads it as
 * the current module.
 */
#include "app/module_json.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "module_writer.h"
#include "playback/module_facts.h"
#include "playback/module_loader.h"
#include "playback/module_state.h"
#include "settings/settings.h"
#include "test_support.h"

namespace {

using json = nlohmann::json;

mw_sample sample(const std::string &name) {
    mw_sample s;
    s.name = name;
    s.data = make_wave(mw_wave::square, 16, 4);
    return s;
}

// Expected values for one written module: desc is the input, and the rest must appear in the JSON
// as given.
struct json_case {
    const char *what;
    module_description desc;
    const char *format;
    std::vector<std::string> samples;     ///< as UTF-8
    std::vector<std::string> instruments; ///< as UTF-8
    json message;                         ///< null or the text with LF line ends
    const char *title;                    ///< as UTF-8
};

module_description song(module_format format, const std::string &name,
                        const std::vector<std::string> &sample_names,
                        const std::vector<mw_instrument> &instruments = {},
                        const std::string &message = "") {
    module_description desc;
    desc.format = format;
    desc.name = name;
    for (const std::string &n : sample_names)
        desc.samples.push_back(sample(n));
    desc.instruments = instruments;
    desc.message = message;
    return desc;
}

// Pads with empty names, so {"Kick", "", "Snare"} becomes 31 names, the last 28 of them empty.
std::vector<std::string> mod_samples(std::vector<std::string> names) {
    names.resize(31); // the decoder always reports 31 MOD samples
    return names;
}

std::vector<json_case> cases() {
    // The S3M case gives ISO-8859-1 bytes such as 0xE9 and expects their two-byte UTF-8 forms. The
    // XM case gives UTF-8 and expects it unchanged. In the IT message the control byte stays,
    // while 0xFF becomes C3 BF.
    return {
        {"MOD with empty sample names",
         song(module_format::mod, "Night Drive", {"Kick", "", "Snare"}),
         "Amiga Module (MOD)",
         mod_samples({"Kick", "", "Snare"}),
         {},
         nullptr,
         "Night Drive"},
        {"S3M with ISO-8859-1 texts",
         song(module_format::s3m, "Caf\xe9 Noir", {"Cr\xe8me", "b"}),
         "Scream Tracker 3 (S3M)",
         {"Cr\xc3\xa8me", "b"},
         {},
         nullptr,
         "Caf\xc3\xa9 Noir"},
        {"XM with instruments and UTF-8 texts",
         song(module_format::xm,
              "\xc3\x9c"
              "ber",
              {"lead", "kick", "snare"}, {{"Lead \xe2\x99\xaa", {0}}, {"Drums", {1, 2}}}),
         "Extended Module (XM)",
         {"lead", "kick", "snare"},
         {"Lead \xe2\x99\xaa", "Drums"},
         nullptr,
         "\xc3\x9c"
         "ber"},
        {"IT with a message holding control codes",
         song(module_format::it, "", {"beep"}, {{"Bell", {0}}},
              "First \x01line\nSecond \xff line\n\nlast"),
         "Impulse Tracker (IT)",
         {"beep"},
         {"Bell"},
         "First \x01line\nSecond \xc3\xbf line\n\nlast",
         ""},
        {"IT in sample mode without a message",
         song(module_format::it, "Plain", {"a", "b"}),
         "Impulse Tracker (IT)",
         {"a", "b"},
         {},
         nullptr,
         "Plain"},
    };
}

struct ModuleJsonTest : ::testing::Test {
    temp_dir dir;
    std::string song_path = dir.file("song");

    // Each test starts from the default settings with verbosity 0 and no loaded module, and
    // TearDown restores both.
    void SetUp() override {
        default_settings(settings);
        settings.verbosity_level = 0;
        unload_module();
    }
    void TearDown() override {
        unload_module();
        default_settings(settings);
    }

    // module_path is pointed at song_path's buffer, which the fixture keeps alive. The check after
    // load_module treats a null module_path as a failed load.
    void load(const module_description &desc) {
        ASSERT_TRUE(write_module_file(desc, song_path));
        module_path = song_path.data();
        module_path_owned = 0;
        load_module();
        ASSERT_NE(module_path, nullptr);
    }
};

TEST_F(ModuleJsonTest, DescribesEachFormatWithTheDecodersFacts) {
    for (const json_case &c : cases()) {
        SCOPED_TRACE(c.what);
        load(c.desc);
        std::string line;
        // This path is valid UTF-8, so "file" must equal it and no "file_base64" key may appear.
        ASSERT_EQ(describe_loaded_module("dir/song \xc3\xa9.mod", line), 1);
        ASSERT_FALSE(line.empty());
        EXPECT_EQ(line.back(), '\n');
        EXPECT_EQ(line.find('\n'), line.size() - 1) << "one line";
        json got = json::parse(line);
        // Keys are sorted before comparing, so this checks the set of keys, not their order. The
        // modules here add no "subsongs" key.
        std::vector<std::string> keys;
        for (auto it = got.begin(); it != got.end(); ++it)
            keys.push_back(it.key());
        std::sort(keys.begin(), keys.end());
        EXPECT_EQ(keys, (std::vector<std::string>{"channels", "engine", "file", "format",
                                                  "instruments", "length_ms", "message", "orders",
                                                  "patterns", "samples", "title"}));
        EXPECT_EQ(got["engine"], "modplug");
        EXPECT_EQ(got["file"], "dir/song \xc3\xa9.mod");
        EXPECT_EQ(got.count("file_base64"), 0u) << "a UTF-8 path needs no bytes beside it";
        EXPECT_EQ(got["title"], c.title);
        EXPECT_EQ(got["format"], c.format);
        // length_ms, channels and orders are compared with the decoder's own answers rather than
        // fixed numbers.
        EXPECT_EQ(got["length_ms"], module_length_ms());
        EXPECT_GT(got["length_ms"].get<int>(), 0);
        EXPECT_EQ(got["channels"], module_channel_count());
        EXPECT_EQ(got["patterns"], 1) << "the writer's one empty pattern";
        EXPECT_EQ(got["orders"], module_order_count());
        EXPECT_EQ(got["samples"], json(c.samples));
        EXPECT_EQ(got["instruments"], json(c.instruments));
        EXPECT_TRUE(got["samples"].is_array() && got["instruments"].is_array());
        EXPECT_EQ(got["message"], c.message);
        // Unloaded before the next case loads its own module.
        unload_module();
    }
}

// Patterns are those the module stores, whatever the order list plays; the orders are the
// list's length. Pattern 1 of three is never played, pattern 2 five times.
TEST_F(ModuleJsonTest, PatternsAreTheStoredOnesAndOrdersTheListsLength) {
    for (module_format format :
         {module_format::mod, module_format::s3m, module_format::xm, module_format::it}) {
        SCOPED_TRACE(static_cast<int>(format));
        module_description desc = song(format, "Counts", {"beep"});
        desc.patterns.assign(3, mw_pattern{16, {}});
        desc.orders = {0, 2, 2, 0, 2, 2, 2};
        load(desc);
        std::string line;
        ASSERT_EQ(describe_loaded_module("counts", line), 1);
        json got = json::parse(line);
        EXPECT_EQ(got["patterns"], 3);
        EXPECT_EQ(got["orders"], 7);
        // Unloaded so the next format's load starts with no module.
        unload_module();
    }
}

// A path that is not UTF-8 reads with U+FFFD in "file" and keeps its bytes in
// "file_base64", right after it; two such names never give the same line.
TEST_F(ModuleJsonTest, PathsThatAreNotUtf8KeepTheirBytesInBase64) {
    // One module serves every path, because describe_loaded_module takes the path as an argument
    // and asks the decoder only for the module's facts.
    load(song(module_format::xm, "Path", {"beep"}));
    struct path_case {
        const char *path;
        const char *file;
        const char *base64;
    } cases[] = {
        {"caf\xe9.mod", "caf\xef\xbf\xbd.mod", "Y2Fm6S5tb2Q="},
        {"caf\xe8.mod", "caf\xef\xbf\xbd.mod", "Y2Fm6C5tb2Q="},
        {"\xff\xfe.it", "\xef\xbf\xbd\xef\xbf\xbd.it", "//4uaXQ="},
    };
    for (const path_case &c : cases) {
        std::string line;
        ASSERT_EQ(describe_loaded_module(c.path, line), 1);
        // nlohmann::json keeps its keys sorted, so ordered_json is needed to see "file_base64" in
        // its place.
        auto got = nlohmann::ordered_json::parse(line); // keys in the line's order
        auto key = got.begin();
        ASSERT_EQ(key.key(), "file");
        EXPECT_EQ(*key, c.file);
        ++key;
        ASSERT_EQ(key.key(), "file_base64");
        EXPECT_EQ(*key, c.base64);
        ++key;
        // "title" right after "file_base64" shows the key is placed between "file" and the rest.
        EXPECT_EQ(key.key(), "title");
    }
}

} // namespace
