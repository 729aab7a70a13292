/*
 * Checks read_long_option on a small table of its own: each argument form, whole-name and
 * case-sensitive matching, the "--" end marker and where index is left. It checks that
 * report_long_option names the option without its value and prints nothing for LONG_OPTION_END. It
 * also checks that the program's table lists its names in order and ends at a null row.
 */
#include "app/long_options.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "test_support.h"

namespace {

// A table of its own, so that the argument forms are tried whatever the program's table
// holds.
constexpr long_option TABLE[] = {
    {"loops", 'l', 1},  {"loop", 'L', 0}, {"quiet", 'q', 0}, {"stems", 's', LONG_ARGUMENT_OPTIONAL},
    {nullptr, '\0', 0},
};

// One read: the words given as argv, with the word read at index 0, and the expected result,
// option letter, argument and final index.
struct read_case {
    std::vector<std::string> words; ///< argv[0] is the word read
    int result;
    char letter;          ///< of the option found, '\0' for none
    const char *argument; ///< null for none
    int index;            ///< where the index stands afterwards
};

TEST(LongOptions, ReadsTheNameAndTheArgumentInEitherForm) {
    // Index moves to 1 only when the option takes the next word. "--stems x" leaves it at 0
    // because an optional argument comes only after '='.
    const read_case cases[] = {
        {{"--quiet"}, LONG_OPTION_FOUND, 'q', nullptr, 0},
        {{"--loops=3", "x"}, LONG_OPTION_FOUND, 'l', "3", 0},
        {{"--loops", "3", "x"}, LONG_OPTION_FOUND, 'l', "3", 1},
        {{"--loops", "--quiet"}, LONG_OPTION_FOUND, 'l', "--quiet", 1}, // whatever it looks like
        {{"--loops="}, LONG_OPTION_FOUND, 'l', "", 0},
        {{"--loops=a=b"}, LONG_OPTION_FOUND, 'l', "a=b", 0},
        {{"--loop"}, LONG_OPTION_FOUND, 'L', nullptr, 0}, // a whole name, not a prefix
        {{"--loops"}, LONG_OPTION_NO_ARGUMENT, 'l', nullptr, 0},
        {{"--quiet=yes"}, LONG_OPTION_NOT_TAKEN, 'q', nullptr, 0},
        {{"--", "--quiet"}, LONG_OPTION_END, '\0', nullptr, 0},
        {{"--stems", "x"}, LONG_OPTION_FOUND, 's', nullptr, 0}, // never the next word
        {{"--stems=x"}, LONG_OPTION_FOUND, 's', "x", 0},
        {{"--qui"}, LONG_OPTION_UNKNOWN, '\0', nullptr, 0},
        {{"--QUIET"}, LONG_OPTION_UNKNOWN, '\0', nullptr, 0},
        {{"--=3"}, LONG_OPTION_UNKNOWN, '\0', nullptr, 0},
        {{"---quiet"}, LONG_OPTION_UNKNOWN, '\0', nullptr, 0},
    };
    for (const read_case &c : cases) {
        SCOPED_TRACE(c.words[0]);
        // read_long_option takes char **, so the case's words are copied and the copies' buffers
        // are lent to argv for the call.
        std::vector<std::string> storage = c.words;
        std::vector<char *> argv;
        for (std::string &word : storage)
            argv.push_back(word.data());
        int index = 0;
        long_option_match match;
        EXPECT_EQ(read_long_option(TABLE, static_cast<int>(argv.size()), argv.data(), index, match),
                  c.result);
        EXPECT_EQ(index, c.index);
        EXPECT_EQ(match.option != nullptr ? match.option->short_letter : '\0', c.letter);
        // The argument is checked only on LONG_OPTION_FOUND, the one result that promises
        // match.argument.
        if (c.result == LONG_OPTION_FOUND) {
            EXPECT_STREQ(match.argument, c.argument);
        }
    }
}

TEST(LongOptions, ReportsTheOptionAsWrittenWithoutItsValue) {
    const struct {
        int result;
        const char *word;
        const char *err;
    } cases[] = {
        {LONG_OPTION_UNKNOWN, "--colour=always", ">>> ERROR: unknown option --colour\n"},
        {LONG_OPTION_NO_ARGUMENT, "--loops", ">>> ERROR: option --loops needs an argument\n"},
        {LONG_OPTION_NOT_TAKEN, "--quiet=1", ">>> ERROR: option --quiet takes no argument\n"},
        {LONG_OPTION_END, "--", ""},
    };
    // The captured standard error must match exactly, including the prefix shown in each expected
    // string; LONG_OPTION_END must print nothing.
    for (const auto &c : cases)
        EXPECT_EQ(capture_output([&] { report_long_option(c.result, c.word); }).err, c.err)
            << c.word;
}

// Every row of the program's table names an option, and the table ends.
TEST(LongOptions, ProgramTableHasTheLongOptionsUsersExpect) {
    std::vector<std::string> names;
    // Collects names up to the null row, so the comparison checks both their order and that
    // nothing follows "meters".
    for (const long_option *row = long_option_table; row->name != nullptr; ++row)
        names.emplace_back(row->name);
    EXPECT_EQ(names,
              (std::vector<std::string>{"help", "version", "engine", "output", "format", "loops",
                                        "fade", "from", "to", "subsong", "shuffle", "repeat",
                                        "mute", "solo", "stems", "jobs", "meters"}));
}

} // namespace
