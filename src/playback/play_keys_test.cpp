/*
 * Tests how terminal bytes decode into key codes, which codes have a row in the play key table,
 * and which of those rows act in the pattern view. It also tests where volume steps land. Codes
 * without a row are the ones that pause playback or end the view.
 */
#include "playback/play_keys.h"

#include <cstring>

#include <gtest/gtest.h>

#include "playback/key_poll.h"

namespace {

TEST(DecodeKey, BytesArrowsAndOtherSequences) {
    struct decode_case {
        const char *bytes;
        int code;
        size_t length;
    } cases[] = {
        {"n", 'n', 1},
        {"\n", '\n', 1},
        {" x", ' ', 1},
        {"\x1b[C", KEY_RIGHT, 3},
        {"\x1b[D+", KEY_LEFT, 3},
        {"\x1bOC", KEY_RIGHT, 3},
        {"\x1bOD", KEY_LEFT, 3},
        {"\x1b[A", KEY_SEQUENCE, 3},    // up: no row, so it pauses
        {"\x1b[1;5C", KEY_SEQUENCE, 6}, // Ctrl-right is not the plain arrow
        {"\x1b[15~n", KEY_SEQUENCE, 5}, // F5, the n after it a key of its own
        {"\x1bq", KEY_SEQUENCE, 2},     // Alt-q: one key, no stray q
        {"\x1b", KEY_PARTIAL, 1},
        {"\x1b[", KEY_PARTIAL, 1},
        {"\x1b[1;5", KEY_PARTIAL, 1},
    };
    for (const decode_case &c : cases) {
        size_t length = 0;
        auto bytes = reinterpret_cast<const unsigned char *>(c.bytes);
        // The message streams the bytes after the first, so the escape byte never reaches the test
        // log.
        EXPECT_EQ(decode_key(bytes, std::strlen(c.bytes), length), c.code) << c.bytes + 1;
        // A partial sequence waits for more bytes, so its length is not checked.
        if (c.code != KEY_PARTIAL) {
            EXPECT_EQ(length, c.length) << c.bytes + 1;
        }
    }
}

TEST(PlayKeys, EachKeyFindsItsRowAndOthersPause) {
    for (int code : {KEY_RIGHT, KEY_LEFT, int('n'), int('p'), int('q'), int('+'), int('-'),
                     int('0'), int('1'), int('9')})
        EXPECT_NE(find_play_key(code), nullptr) << code;
    for (int code : {int(' '), int('\n'), int('\r'), int('x'), int('N'), int('S'), int('Q'),
                     int('/'), int(':'), KEY_SEQUENCE, KEY_UNREAD, 0x1b})
        EXPECT_EQ(find_play_key(code), nullptr) << code;
    // The pattern view ends on every key but those that move or change the sound.
    EXPECT_TRUE(find_play_key(KEY_RIGHT)->in_pattern_view);
    EXPECT_TRUE(find_play_key('+')->in_pattern_view);
    EXPECT_TRUE(find_play_key('1')->in_pattern_view);
    EXPECT_FALSE(find_play_key('n')->in_pattern_view);
    EXPECT_FALSE(find_play_key('q')->in_pattern_view);
}

TEST(PlayKeys, VolumeStepsLandOnMultiplesAndStayInRange) {
    struct step_case {
        int volume;
        int direction;
        int expected;
    } cases[] = {
        {128, 1, 144}, {128, -1, 112}, {130, 1, 144}, {130, -1, 128}, {1, 1, 16},
        {16, -1, 1},   {1, -1, 1},     {760, 1, 768}, {768, 1, 768},  {768, -1, 752},
    };
    // Stepping 130 down gives 129 / 16 = 8, so 128. Stepping 16 down lands on 0 and is raised to
    // 1. Stepping 768 up gives 784, which is kept at 768.
    for (const step_case &c : cases)
        EXPECT_EQ(volume_step(c.volume, c.direction), c.expected) << c.volume << " " << c.direction;
}

} // namespace
