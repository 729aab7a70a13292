/*
 * Checks list_module_files against temporary directories, each entry built to hit one filter rule,
 * plus the failure path for a missing directory.
 */
#include "library/module_directory.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "module_writer.h"
#include "test_support.h"

namespace {

std::string module_bytes() {
    module_description desc;
    desc.name = "listed";
    desc.samples.push_back(mw_sample{});
    std::vector<uint8_t> bytes = write_module(desc);
    return std::string(bytes.begin(), bytes.end());
}

TEST(ModuleDirectory, SortedFilesThatMayBeModules) {
    temp_dir dir;
    std::string xm = module_bytes();
    ASSERT_TRUE(write_file(dir.file("b.xm"), xm));
    ASSERT_TRUE(write_file(dir.file("A.xm"), xm));
    ASSERT_TRUE(write_file(dir.file("c.669"), "not known to the probe"));
    ASSERT_TRUE(write_file(dir.file("empty.xm"), ""));
    ASSERT_TRUE(write_file(dir.file(".hidden.xm"), xm));
    ASSERT_EQ(mkdir(dir.file("sub.xm").c_str(), 0755), 0);
    ASSERT_EQ(symlink("b.xm", dir.file("link.xm").c_str()), 0);
    ASSERT_EQ(symlink("nowhere", dir.file("dangling.xm").c_str()), 0);

    // The entry already in songs shows that results are appended after it rather than replacing
    // it.
    std::vector<song_entry> songs{{"before", 1}};
    ASSERT_EQ(list_module_files((dir.path + "/").c_str(), songs), 1);
    // Five entries are "before" plus A.xm, b.xm, c.669 and link.xm; empty.xm, .hidden.xm, the
    // directory sub.xm and the dangling link are dropped.
    ASSERT_EQ(songs.size(), 5u);
    EXPECT_EQ(songs[0].path, "before");
    // "A.xm" precedes "b.xm" because byte order puts uppercase letters first.
    const char *names[] = {"A.xm", "b.xm", "c.669", "link.xm"};
    // c.669 is kept but gets 0: the probe does not recognise its text, and link.xm is probed
    // through the file it points to.
    const int reported[] = {1, 1, 0, 1};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(songs[i + 1].path, dir.file(names[i])); // one '/' however it was named
        EXPECT_EQ(songs[i + 1].report_refusal, reported[i]) << names[i];
    }
}

TEST(ModuleDirectory, ADirectoryThatCannotBeReadAddsNothing) {
    temp_dir dir;
    std::vector<song_entry> songs;
    errno = 0;
    EXPECT_EQ(list_module_files(dir.file("missing").c_str(), songs), 0);
    // The errno from the failed opendir reaches the caller.
    EXPECT_EQ(errno, ENOENT);
    EXPECT_TRUE(songs.empty());
    // An empty readable directory returns 1 and adds nothing, unlike the failure's 0.
    EXPECT_EQ(list_module_files(dir.path.c_str(), songs), 1);
    EXPECT_TRUE(songs.empty());
}

} // namespace
