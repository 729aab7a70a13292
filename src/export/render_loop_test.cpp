#include "export/render_loop.h"

#include <string>

#include <gtest/gtest.h>

#include "export/aiff_export.h"
#include "export/wave_export.h"
#include "module_writer.h"
#include "playback/audio_output.h"
#include "playback/decoder_settings.h"
#include "playback/module_loader.h"
#include "playback/module_state.h"
#include "settings/render_options.h"
#include "settings/settings.h"
#include "test_support.h"

namespace {

// One order of a looping saw at speed 3, long enough for several chunks.
constexpr const char *SAW_SONG = "format xm\n"
                                 "name Render Loop\n"
                                 "channels 1\n"
                                 "speed 3\n"
                                 "sample saw 40 8 loop lead\n"
                                 "pattern 0 64\n"
                                 "note 0 0 C-4 1\n";

struct collected {
    std::string bytes;
};

int collect(void *context, unsigned char *bytes, size_t size) {
    static_cast<collected *>(context)->bytes.append(reinterpret_cast<char *>(bytes), size);
    return 1;
}

struct render_loop_fixture : ::testing::Test {
    void SetUp() override {
        default_settings(settings);
        settings.verbosity_level = 0;
        start_order = 0;
        stop_order = -1;
        loop_count = 0;
        fade_seconds = 0;
        song = dir.file("saw.xm");
        module_description desc;
        std::string error;
        ASSERT_TRUE(parse_module_description(SAW_SONG, desc, error)) << error;
        ASSERT_TRUE(write_module_file(desc, song));
        module_path = song.data();
        module_path_owned = 0;
        load_module();
        ASSERT_NE(module_path, nullptr);
    }
    void TearDown() override {
        unload_module();
        default_settings(settings);
    }

    // The song rendered whole by the loop, as the WAVE export reads it.
    std::string render_whole(render_job job) {
        collected all;
        job.sink = collect;
        job.context = &all;
        EXPECT_EQ(render_prepare(16, 0), 1);
        EXPECT_EQ(render_run(job), RENDER_DONE);
        return all.bytes;
    }

    temp_dir dir;
    std::string song;
};

// A format's size limit stops the song at exactly the last frame that fits, mid-chunk,
// with the samples the song has there, and says how far it got and what to use instead.
TEST_F(render_loop_fixture, AFormatsLimitStopsAtItsLastFrame) {
    render_job whole_job{
        .chunk_bytes = 20000, .sample_bytes = 2, .sink = nullptr, .context = nullptr};
    std::string whole = render_whole(whole_job);
    int frame_bytes = 2 * loaded_format.channels;
    ASSERT_GT(whole.size(), 5u * 20000);

    collected cut;
    render_job job{.chunk_bytes = 20000,
                   .sample_bytes = 2,
                   .sink = collect,
                   .context = &cut,
                   .frame_limit = 12345,
                   .format_name = "WAVE"};
    int result = 0;
    captured_output printed = capture_output([&] {
        ASSERT_EQ(render_prepare(16, 0), 1);
        result = render_run(job);
    });
    EXPECT_EQ(result, RENDER_CUT);
    EXPECT_EQ(cut.bytes.size(), 12345u * frame_bytes);
    EXPECT_EQ(cut.bytes, whole.substr(0, cut.bytes.size()));
    EXPECT_EQ(printed.err, ">>> ERROR: a WAVE file holds at most 4 GiB: stopped after 0:00:00; "
                           "FLAC or raw PCM take longer songs\n");
}

// The limits keep the formats' 32-bit sizes from wrapping: the file at the limit fits in
// them, with room for the header (AIFF's texts included), one frame more would not.
TEST(RenderLimitsTest, WaveAndAiffSizesNeverWrap) {
    constexpr uint64_t most = UINT32_MAX;
    for (uint64_t channels : {1, 2}) {
        uint64_t frame = channels * 2;
        uint64_t frames = wave_frame_limit(static_cast<int>(channels));
        EXPECT_LE(frames * frame + 44, most) << channels;
        EXPECT_GT((frames + 1) * frame + 44, most) << channels;
        for (uint64_t bits : {16, 24, 32}) {
            uint64_t aiff_frame = channels * bits / 8;
            uint64_t aiff_frames =
                aiff_frame_limit(static_cast<int>(channels), static_cast<int>(bits));
            EXPECT_LE(aiff_frames * aiff_frame + 65536, most) << channels << " " << bits;
            EXPECT_GT((aiff_frames + 1) * aiff_frame + 65536, most) << channels << " " << bits;
        }
    }
}

TEST(RenderLimitsTest, TimesReadAsHoursMinutesSeconds) {
    char text[32];
    render_time_text(0, 44100, text);
    EXPECT_STREQ(text, "0:00:00");
    render_time_text(44100ull * 3661, 44100, text);
    EXPECT_STREQ(text, "1:01:01");
    render_time_text(22050ull * (7 * 3600 + 59 * 60 + 59) + 22049, 22050, text);
    EXPECT_STREQ(text, "7:59:59");
}

} // namespace
