#include "playback/channel_meters.h"

#include <cmath>

#include <gtest/gtest.h>

namespace {

// 6 dB a step from -48 dB: the quietest bar at -48 dB, the loudest from -6 dB up.
TEST(ChannelMeters, BarsFollowTheLevelInDecibels) {
    auto at = [](float db) { return static_cast<float>(std::pow(10.0, db / 20.0)); };
    struct bar_case {
        float level;
        const char *bar;
    } cases[] = {
        {0.0f, " "},    {-1.0f, " "},   {at(-49), " "},   {at(-47.9f), "▁"}, {at(-41), "▂"},
        {at(-30), "▄"}, {at(-11), "▇"}, {at(-5.9f), "█"}, {1.0f, "█"},       {4.0f, "█"},
    };
    for (const bar_case &c : cases)
        EXPECT_STREQ(channel_meter_bar(c.level), c.bar) << c.level;
}

} // namespace
