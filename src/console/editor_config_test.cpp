/*
 * Tests read_editor_config and editor_config_repeats against real files in a temporary home
 * directory, with scoped_env setting EDITRC and HOME so each case sees exactly the environment it
 * names. The reading test takes one home through a regular file, a FIFO under the same name, a
 * file named by EDITRC and an empty EDITRC. The empty-home test stands in a directory holding
 * .editrc to show that a blank or unset HOME does not fall back to the working directory. The last
 * test checks a table of commands, listing forms that only list next to forms that change
 * something.
 */
#include "console/editor_config.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "test_support.h"

namespace {

// Sets or unsets an environment variable for one test, putting the old value back.
struct scoped_env {
    // The old value is copied into before, since the text getenv points at need not outlive the
    // setenv or unsetenv that follows.
    scoped_env(const char *name, const char *value) : name(name) {
        const char *old = std::getenv(name);
        had = old != nullptr;
        if (had)
            before = old;
        if (value != nullptr)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    // Nested scopes unwind in reverse order, so the value the test started with comes back last.
    ~scoped_env() {
        if (had)
            setenv(name, before.c_str(), 1);
        else
            unsetenv(name);
    }
    const char *name;
    bool had = false;
    std::string before;
};

TEST(EditorConfigTest, ReadsTheCommandsOfARegularFileOnly) {
    temp_dir home;
    scoped_env no_editrc("EDITRC", nullptr);
    scoped_env home_env("HOME", home.path.c_str());
    ASSERT_TRUE(write_file(home.file(".editrc"), "# keys\n\n  bind ^U ed-move-to-beg\n"
                                                 "\t# indented comment\nedit on\nlast"));
    EXPECT_EQ(read_editor_config(),
              (std::vector<std::string>{"bind ^U ed-move-to-beg", "edit on", "last"}));

    // A pipe is never opened for reading, which would wait for a writer.
    ASSERT_EQ(std::remove(home.file(".editrc").c_str()), 0);
    // The FIFO takes the removed file's name, so only the kind of file differs from the first
    // read.
    ASSERT_EQ(mkfifo(home.file(".editrc").c_str(), 0600), 0);
    EXPECT_TRUE(read_editor_config().empty());

    // EDITRC names the file instead; empty, it names none.
    ASSERT_TRUE(write_file(home.file("other"), "bind -v\n"));
    {
        scoped_env named("EDITRC", home.file("other").c_str());
        EXPECT_EQ(read_editor_config(), std::vector<std::string>{"bind -v"});
    }
    {
        scoped_env empty("EDITRC", "");
        EXPECT_TRUE(read_editor_config().empty());
    }
}

TEST(EditorConfigTest, AnEmptyHomeNamesNoFile) {
    temp_dir work;
    ASSERT_TRUE(write_file(work.file(".editrc"), "bind ^U ed-move-to-beg\n"));
    scoped_env no_editrc("EDITRC", nullptr);
    // Both an empty HOME and an unset one are tried; the cast gives the initializer list a single
    // element type.
    for (const char *home : {"", static_cast<const char *>(nullptr)}) {
        scoped_env home_env("HOME", home);
        std::string cwd = work.path;
        // Relative to the working directory an empty HOME would name ".editrc".
        char *before = getcwd(nullptr, 0);
        ASSERT_EQ(chdir(cwd.c_str()), 0);
        EXPECT_TRUE(read_editor_config().empty());
        // Returning to the old directory keeps later tests from depending on this one's working
        // directory.
        ASSERT_EQ(chdir(before), 0);
        std::free(before);
    }
}

TEST(EditorConfigTest, RepeatsWhatLibeditResetsForEachAnswer) {
    const struct {
        const char *command;
        int repeats;
    } cases[] = {
        {"bind ^U ed-move-to-beg", 1},
        {"marrowtide:bind ^W ed-move-to-end", 1},
        {"bind -s ^X abc", 1},
        {"bind -r ^X", 1},
        {"bind -v", 1},
        {"bind -e", 1},
        {"bind", 0},
        {"bind -a", 0},
        {"bind ^X", 0},
        {"bind -l", 0},
        {"setty -d -echo", 1},
        {"setty", 0},
        {"setty -a", 0},
        {"edit on", 0},
        {"history size 100", 0},
        {"telltc", 0},
        {"echotc cl", 0},
        {"", 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(editor_config_repeats(c.command), c.repeats) << c.command;
}

} // namespace
