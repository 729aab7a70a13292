#include "settings/time_range.h"

#include <gtest/gtest.h>

namespace {

TEST(TimeRange, TimesAreSecondsOrMinutesAndSeconds) {
    struct time_case {
        const char *text;
        int64_t ms; ///< -1: refused
    } cases[] = {
        {"90", 90000},
        {"90.5", 90500},
        {"0", 0},
        {"1:30", 90000},
        {"1:30.250", 90250},
        {"01:05.1", 65100},
        {"0.0004", 0},
        {"0.0005", 1},
        {"1.2345", 1235},
        {"1:02:03", 3723000},
        {"125:00", 7500000},
        {"86400", MAX_TIME_MS},
        {"86400.001", -1},
        {"1:60", -1},
        {"1:60:00", -1},
        {"1:2:3:4", -1},
        {"", -1},
        {"-5", -1},
        {"+5", -1},
        {" 5", -1},
        {"5 ", -1},
        {"1:", -1},
        {":30", -1},
        {"1.", -1},
        {".5", -1},
        {"1:30.", -1},
        {"1.5:30", -1},
        {"99999999999999999999", -1},
    };
    for (const time_case &c : cases) {
        int64_t ms = -7;
        int parsed = parse_time_position(c.text, ms);
        EXPECT_EQ(parsed, c.ms >= 0 ? 1 : 0) << c.text;
        EXPECT_EQ(ms, c.ms >= 0 ? c.ms : -7) << c.text;
    }
}

// The shell tells a time from an order by how it is written.
TEST(TimeRange, ColonOrPointMakesATime) {
    EXPECT_EQ(looks_like_time("1:30"), 1);
    EXPECT_EQ(looks_like_time("90.0"), 1);
    EXPECT_EQ(looks_like_time("90"), 0);
    EXPECT_EQ(looks_like_time(""), 0);
}

// Frames are counted from the song's start, so that a range holds exactly the frames
// between its ends at any rate.
TEST(TimeRange, RangeFramesAreTheFramesBetweenItsEnds) {
    range_from_ms = 500;
    range_to_ms = 1250;
    EXPECT_EQ(range_frame_count(44100), 33075u);
    EXPECT_EQ(range_frame_count(22050), 27562u - 11025u);
    range_from_ms = -1;
    EXPECT_EQ(range_frame_count(8000), 10000u);
    range_to_ms = -1;
    EXPECT_EQ(range_frame_count(44100), 0u);
    EXPECT_EQ(time_to_frames(MAX_TIME_MS, 96000), 8294400000u);
    EXPECT_STREQ(time_position_text(3723045).text, "62:03.045");
}

} // namespace
