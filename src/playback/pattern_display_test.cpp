/*
 * Tests the pattern view's text helpers, the status line's elapsed seconds, and the view started
 * on a module that reports no channels. The last test loads a damaged file through the shared
 * module state and plays it on libao's null driver with empty input.
 */
#include "playback/pattern_display.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "module_writer.h"
#include "playback/engine_modplug.h"
#include "playback/module_loader.h"
#include "playback/module_state.h"
#include "settings/settings.h"
#include "test_support.h"

#include "playback/audio_output.h"
#include "playback/decoder_settings.h"
#include "playback/play_loop.h"

namespace {

TEST(PatternDisplayTest, ChannelRangeReadsLikeAtoi) {
    struct range_case {
        const char *text;
        int32_t first;
        int32_t last;
    } cases[] = {
        {"3-7", 3, 7},   {"3", 3, 0},     {"3-", 3, 0},  {"-7", -7, 0},
        {"3-7-9", 3, 7}, {"-3-7", -3, 7}, {"abc", 0, 0}, {"", 0, 0},
        {"12", 12, 0},   {" 2- 4", 2, 4}, {"x-5", 0, 5},
    };
    for (const range_case &c : cases) {
        // Starting both outputs at 99 shows that every case writes them, including the zero
        // results.
        int32_t first = 99;
        int32_t last = 99;
        // For "-3-7" the search starts after the sign and finds the second dash, giving -3 and 7.
        // For " 2- 4" it gives 2 and 4, since atoi skips leading blanks.
        parse_channel_range(c.text, first, last);
        EXPECT_EQ(first, c.first) << c.text;
        EXPECT_EQ(last, c.last) << c.text;
    }
}

TEST(PatternDisplayTest, NoteCellTexts) {
    struct note_case {
        uint8_t note;
        const char *text;
    } cases[] = {
        {0, "..."},  {253, "~~~"}, {254, "^^^"}, {255, "==="}, {1, "C-0"},  {2, "C#0"},
        {49, "C-4"}, {120, "B-9"}, {121, "C-1"}, {252, "B-2"}, {59, "A#4"},
    };
    for (const note_case &c : cases) {
        char text[4] = "xxx";
        // Note 121 is C- in octave 10, cut to "C-1" by the three-wide text; note 252 gives index
        // 11 and octave 20, so "B-2".
        note_cell_text_of(c.note, text);
        EXPECT_STREQ(text, c.text) << int(c.note);
    }
}

TEST(PlayLoopTest, ElapsedSecondsTruncate) {
    loaded_format = {44100, 2, 16, 0};
    // 10338304 bytes / 2 bytes per sample / 2 channels / 44100 is 58.6, truncated to 58. At 22050
    // Hz mono the same bytes give 234.4, so 234.
    bytes_played = 1262ull * 8192; // 10 338 304 bytes: 58.6 s
    EXPECT_EQ(elapsed_seconds(2), 58u);
    loaded_format = {22050, 1, 16, 0};
    EXPECT_EQ(elapsed_seconds(2), 234u);
    bytes_played = 0;
    EXPECT_EQ(elapsed_seconds(2), 0u);
    // Leaves loaded_format as the first case set it.
    loaded_format = {44100, 2, 16, 0};
}

} // namespace

namespace {

// A damaged IT whose channel settings are zeroed reports no channels at all; the view
// must then show the row numbers alone and read no cell before the pattern's first.
TEST(PatternDisplayTest, ModuleWithoutChannelsShowsNoCells) {
    temp_dir dir;
    module_description desc;
    desc.format = module_format::it;
    desc.name = "No Channels";
    mw_sample sample;
    sample.data = make_wave(mw_wave::square, 16, 4);
    desc.samples.push_back(sample);
    desc.instruments.push_back({"one", {0}});
    mw_pattern pattern;
    pattern.rows = 8;
    pattern.cells.push_back({.row = 0, .channel = 0, .note = 49, .instrument = 1});
    desc.patterns.push_back(pattern);
    std::vector<uint8_t> bytes = write_module(desc);
    // Zeroing this byte range is what makes the decoder report no channels, as the assertion after
    // loading checks.
    std::fill(bytes.begin() + 64, bytes.begin() + 320, 0);
    std::string path = dir.file("zeroed.it");
    ASSERT_TRUE(write_file(path, std::string(bytes.begin(), bytes.end())));

    default_settings(settings);
    settings.verbosity_level = 0;
    unload_module();
    module_path = path.data();
    module_path_owned = 0;
    load_module();
    ASSERT_NE(module_path, nullptr);
    ASSERT_EQ(ModPlug_NumChannels(modplug_file(loaded_module)), 0u);
    // The null driver lets the view play without a sound device, and the empty input gives the row
    // loop no key to act on.
    driver_name = "null";
    captured_output got = run_with_input("", [] { start_pattern_display(-1, -1); });
    driver_name = nullptr;
    EXPECT_EQ(first_channel, 1);
    EXPECT_EQ(last_channel, 0);
    // With channels 1..0, the header has no channel numbers and a single rule group. Row 0 then
    // prints as "  0" with no cells after it.
    EXPECT_EQ(got.out.substr(0, 12), "row\n----\n  0");
    unload_module();
}

} // namespace
