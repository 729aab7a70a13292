/*
 * Tests channel list parsing and printing against a table of cases, then builds a four-channel XM
 * file from a text description, loads it with the openmpt engine, and compares its rendering under
 * several mute sets with a reference rendering given the same channels as a bit mask. The fixture
 * resets the shared playback and mute state before and after each test, and leaves the modplug
 * decoder current. The rendering tests also show that the mute set survives a restart, an engine
 * switch and a fresh open.
 */
#include "playback/channel_mute.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "module_writer.h"
#include "openmpt_reference.h"
#include "playback/audio_output.h"
#include "playback/decoder_settings.h"
#include "playback/engine_modplug.h"
#include "playback/engine_openmpt.h"
#include "playback/module_facts.h"
#include "playback/module_loader.h"
#include "playback/module_state.h"
#include "settings/render_options.h"
#include "settings/settings.h"
#include "test_support.h"

namespace {

TEST(ChannelList, ReadsNumbersAndRanges) {
    struct list_case {
        const char *text;
        int result;
        std::vector<int> channels; // from 1
        int highest;
    } cases[] = {
        {"1,3,5-8", CHANNEL_LIST_OK, {1, 3, 5, 6, 7, 8}, 8},
        {"4", CHANNEL_LIST_OK, {4}, 4},
        {" 2 , 2-3 ", CHANNEL_LIST_OK, {2, 3}, 3},
        {"256", CHANNEL_LIST_OK, {256}, 256},
        {"257", CHANNEL_LIST_TOO_HIGH, {}, 0},
        {"0", CHANNEL_LIST_ZERO, {}, 0},
        {"5-3", CHANNEL_LIST_ZERO, {}, 0},
        {"", CHANNEL_LIST_MALFORMED, {}, 0},
        {"1,", CHANNEL_LIST_MALFORMED, {}, 0},
        {"1;2", CHANNEL_LIST_MALFORMED, {}, 0},
        {"-2", CHANNEL_LIST_MALFORMED, {}, 0},
        {"two", CHANNEL_LIST_MALFORMED, {}, 0},
        {"1-", CHANNEL_LIST_MALFORMED, {}, 0},
    };
    for (const list_case &c : cases) {
        SCOPED_TRACE(c.text);
        channel_set channels;
        int highest = -1;
        // Only the result is checked for failing cases, since channels and highest mean nothing
        // then.
        ASSERT_EQ(channel_list_parse(c.text, channels, highest), c.result);
        if (c.result != CHANNEL_LIST_OK)
            continue;
        channel_set want;
        for (int channel : c.channels)
            want.set(static_cast<size_t>(channel - 1));
        EXPECT_EQ(channels, want);
        EXPECT_EQ(highest, c.highest);
    }
    channel_set listed;
    int highest = 0;
    // This leaves listed partly filled; the next parse proves the reset, as channel 300 must not
    // show up later.
    ASSERT_EQ(channel_list_parse("1,3,5-8,10-11,300", listed, highest), CHANNEL_LIST_TOO_HIGH);
    ASSERT_EQ(channel_list_parse("1,3,5-8,10-11,20", listed, highest), CHANNEL_LIST_OK);
    // A count of 12 cuts off channel 20, and a count of 2 leaves only channel 1 of the list.
    EXPECT_EQ(channel_list_text(listed, 12), "1,3,5-8,10-11");
    EXPECT_EQ(channel_list_text(listed, 2), "1");
    EXPECT_EQ(channel_list_text(channel_set(), 4), "none");
    EXPECT_EQ(channel_list_problem(CHANNEL_LIST_MALFORMED, "x"),
              "\"x\" is no list of channels, as 1,3,5-8");
}

// Four channels: the first three each play their own instrument, the fourth nothing.
constexpr const char *PART_SONG = R"(format xm
name Parts
channels 4
speed 3
sample saw 40 8 loop vol=40 saw
sample triangle 64 4 loop vol=48 tri
sample square 32 8 loop vol=30 sqr
instrument 1 Saw
instrument 2 Tri
instrument 3 Sqr
pattern 0 16
seq 0 0 4 1 C-4 E-4 G-4 C-5
seq 1 1 4 2 C-3 G-3 C-3 G-3
seq 2 2 8 3 E-5 G-5
order 0
)";

struct channel_mute_fixture : ::testing::Test {
    void SetUp() override {
        // The module is unloaded before unmuting, so channel_unmute_all has no loaded module to
        // apply to.
        reset();
        current_decoder = &decoder_openmpt;
        module_file = dir.file("parts.xm");
        module_description song;
        std::string error;
        ASSERT_TRUE(parse_module_description(PART_SONG, song, error)) << error;
        ASSERT_TRUE(write_module_file(song, module_file));
        ASSERT_EQ(open_module(module_file.c_str()), 1);
    }
    void TearDown() override {
        reset();
        current_decoder = &modplug_decoder;
    }
    static void reset() {
        unload_module();
        channel_unmute_all();
        default_settings(settings);
        settings.verbosity_level = 0;
        sample_bits = 0;
        loop_count = 0;
    }
    // The loaded module rendered from its start, as an export renders it.
    static std::string render_from_start() {
        // Restart, volume, rendering start and a seek to 0, then reads until module_read returns 0
        // or less, giving the whole song.
        restart_module();
        apply_master_volume();
        module_rendering_starts();
        module_seek(0);
        std::string out;
        std::string buffer(20000, '\0');
        int got;
        while ((got = module_read(buffer.data(), 20000)) > 0)
            out.append(buffer, 0, static_cast<size_t>(got));
        return out;
    }
    std::string reference(uint64_t muted) const {
        // The mask numbers channels from 0: 0b10 mutes channel 2, 0b1010 channels 2 and 4.
        return openmpt_reference_render(read_file(module_file), {.muted_channels = muted});
    }
    temp_dir dir;
    std::string module_file;
};

channel_set channels_of(std::initializer_list<int> numbers) {
    channel_set set;
    for (int number : numbers)
        set.set(static_cast<size_t>(number - 1));
    return set;
}

// Every rebuild (an export's restart, an engine switch and back) keeps the muting, which
// sounds as the library's own muting of those channels does.
TEST_F(channel_mute_fixture, MutingSoundsAsTheLibrarysAndOutlivesRebuilds) {
    std::string whole = reference(0);
    ASSERT_FALSE(whole.empty());
    channel_mute_add(channels_of({2}));
    EXPECT_EQ(channel_is_muted(1), 1);
    EXPECT_EQ(channel_is_muted(0), 0);
    std::string muted = render_from_start();
    // EXPECT_TRUE on == reports a mismatch without printing the two long renderings.
    EXPECT_TRUE(muted == reference(0b10));
    EXPECT_FALSE(muted == whole);
    // Switching to modplug and back rebuilds the module, which must still mute channel 2
    // afterwards.
    ASSERT_EQ(switch_module_engine(&modplug_decoder), 1);
    ASSERT_EQ(switch_module_engine(&decoder_openmpt), 1);
    EXPECT_TRUE(render_from_start() == reference(0b10));

    // Solo of 1 and 3 mutes 2 and 4, hence 0b1010.
    channel_solo(channels_of({1, 3}));
    EXPECT_TRUE(render_from_start() == reference(0b1010));
    // Channel 1 counted from 0 is channel 2, now unmuted, leaving only channel 4 muted.
    channel_toggle(1);
    EXPECT_TRUE(render_from_start() == reference(0b1000));
    // With channel 4 unmuted nothing is muted, so the rendering must equal the unmuted reference.
    channel_unmute(channels_of({4}));
    EXPECT_EQ(channel_any_muted(4), 0);
    EXPECT_TRUE(render_from_start() == whole);
}

// A module opened later takes the muting too.
TEST_F(channel_mute_fixture, TheNextModuleTakesTheMuting) {
    channel_mute_add(channels_of({1, 3}));
    // Opening the module again builds a new one, which must take the muting of channels 1 and 3
    // (0b101).
    ASSERT_EQ(open_module(module_file.c_str()), 1);
    EXPECT_TRUE(render_from_start() == reference(0b101));
}

} // namespace
