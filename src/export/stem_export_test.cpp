/*
 * Checks stem_file_name against a table of paths. The suffix goes before the last component's
 * final dot. It goes at the end when that component has no dot, or only a leading one.
 */
#include "export/stem_export.h"

#include <gtest/gtest.h>

namespace {

TEST(StemExport, NamesGoBeforeTheExtensionOfTheLastComponent) {
    struct name_case {
        const char *path;
        int kind, number, digits;
        const char *name;
    } cases[] = {
        {"song.flac", STEMS_CHANNELS, 1, 2, "song-ch01.flac"},
        {"song.flac", STEMS_CHANNELS, 12, 3, "song-ch012.flac"},
        {"out/take.two.wav", STEMS_INSTRUMENTS, 7, 2, "out/take.two-in07.wav"},
        {"dir.d/song", STEMS_CHANNELS, 3, 2, "dir.d/song-ch03"},
        {"song", STEMS_INSTRUMENTS, 120, 3, "song-in120"},
        {".hidden", STEMS_CHANNELS, 1, 2, ".hidden-ch01"},
        {"dir/.hidden", STEMS_CHANNELS, 1, 2, "dir/.hidden-ch01"},
    };
    // Each row shows a separate rule: padding to digits, a number wider than digits, a dot in a
    // directory, and a hidden file's leading dot.
    for (const name_case &c : cases)
        EXPECT_EQ(stem_file_name(c.path, c.kind, c.number, c.digits), c.name) << c.path;
}

} // namespace
