/*
 * Drives read_command_line through argv-shaped word lists and checks the global state it leaves
 * behind: settings, startup, the loaded-module and order globals, the driver, loop and fade
 * values, the time range, the subsong and the decoder. parse resets all of that state to a fresh
 * start before each reading and captures standard error, so cases can compare exact messages. The
 * parser writes globals that other tests in the same binary also read, so tests that set the
 * ranges or the engine restore them afterwards. is_help_request, print_usage and print_version are
 * checked on their own and need no reset.
 */
#include "app/command_line.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/channel_options.h"
#include "app/long_options.h"
#include "app/module_list.h"
#include "playback/audio_output.h"
#include "playback/decoder.h"
#include "playback/module_state.h"
#include "settings/render_options.h"
#include "settings/setting_table.h"
#include "settings/settings.h"
#include "settings/subsong_choice.h"
#include "settings/time_range.h"
#include "test_support.h"

namespace {

// The time range and the subsong as a fresh start has them. Every test that sets them
// clears them again: the exporters' tests in the same binary render whole songs.
void forget_ranges() {
    // -1 in either range end means that end is unset, and chosen_subsong 0 means no subsong was
    // chosen.
    range_from_ms = -1;
    range_to_ms = -1;
    chosen_subsong = 0;
    current_decoder = decoder_engines[0];
}

// Reads words as the command line after a fresh start with default settings.
struct parsed {
    // result holds a command_line_result value; err holds everything written to standard error
    // during the reading.
    int result;
    std::string err;
};

// Takes the words by value because the program name is inserted in front of them;
// read_command_line starts at argv[1], so that word is never read.
parsed parse(std::vector<std::string> words) {
    // Resets every global that read_command_line may write; read_command_line resets its own
    // file-local flags and module_words itself.
    startup = startup_choices{};
    default_settings(settings);
    module_path = nullptr;
    module_path_owned = 0;
    start_order = 0;
    stop_order = -1;
    driver_name = nullptr;
    loop_count = 0;
    fade_seconds = 0;
    forget_ranges();
    words.insert(words.begin(), "marrowtide");
    // read_command_line keeps pointers into these strings (module_path, module_words, output and
    // message paths), so they live in static storage. The next parse overwrites it, so those
    // pointers stay valid only until then.
    static std::vector<std::string> storage; // the words outlive the parse, as argv does
    storage = words;
    std::vector<char *> argv;
    for (std::string &word : storage)
        argv.push_back(word.data());
    parsed p{};
    // The lambda stores the result through the captured reference while capture_output collects
    // what was written to standard error.
    p.err = capture_output([&] {
                p.result = read_command_line(static_cast<int>(argv.size()), argv.data());
            }).err;
    return p;
}

// The words as one text, for a trace.
std::string joined(const std::vector<std::string> &words) {
    // Each word gets a trailing space, the last one included; the text only labels SCOPED_TRACE
    // output.
    std::string text;
    for (const std::string &word : words)
        text += word + " ";
    return text;
}

// is_help_request gives 1 only for exactly one extra word equal to "-h" or "--help"; a longer word
// such as "-hx", a help word next to a module, or no words at all give 0.
TEST(CommandLineTest, HelpRequestOnlyAlone) {
    struct help_case {
        std::vector<const char *> words;
        int expected;
    } cases[] = {
        {{"marrowtide", "-h"}, 1},
        {{"marrowtide", "--help"}, 1},
        {{"marrowtide", "-hx"}, 0},
        {{"marrowtide", "-h", "song.mod"}, 0},
        {{"marrowtide", "song.mod", "--help"}, 0},
        {{"marrowtide"}, 0},
    };
    for (auto &c : cases) {
        std::vector<char *> argv;
        for (const char *w : c.words)
            argv.push_back(const_cast<char *>(w));
        // All cases share one loop, so the message names the word count and the second word.
        EXPECT_EQ(is_help_request(static_cast<int>(argv.size()), argv.data()), c.expected)
            << c.words.size() << " words, second " << (c.words.size() > 1 ? c.words[1] : "-");
    }
}

// One word list, and a check run against the globals after that list is read.
struct option_case {
    std::vector<std::string> words;
    std::function<void()> check;
};

TEST(CommandLineTest, OptionTable) {
    // Every case must end in COMMAND_LINE_DONE. A single-dash word is looked up by its second
    // character only, so "-quiet" acts as -q and "-verbose 42" as -v 42. The cases show a volume
    // range of 1 to 768; "-v -1" becomes a huge unsigned value and clamps to 768. An unoffered
    // rate such as 48000 falls back to 44100 rather than keeping the earlier 22050. Resampling
    // words match exactly, so "linear" leaves the mode at 2 instead of LINEAR's 1.
    const option_case cases[] = {
        {{"-q"},
         [] {
             // A fresh start has verbosity 1, so one -q brings it to 0 and a second one to -1.
             EXPECT_EQ(settings.verbosity_level, 0);
             EXPECT_EQ(startup.show_status, 0);
         }},
        {{"-q", "-quiet"}, [] { EXPECT_EQ(settings.verbosity_level, -1); }},
        {{"-i"}, [] { EXPECT_EQ(startup.want_shell, 1); }},
        {{"-w"}, [] { EXPECT_EQ(startup.want_save, 1); }},
        {{"-v", "0"}, [] { EXPECT_EQ(settings.master_volume, 1); }},
        {{"-v", "600"}, [] { EXPECT_EQ(settings.master_volume, 600); }},
        {{"-v", "767"}, [] { EXPECT_EQ(settings.master_volume, 767); }},
        {{"-v", "5000"}, [] { EXPECT_EQ(settings.master_volume, 768); }},
        {{"-v", "-1"}, [] { EXPECT_EQ(settings.master_volume, 768); }},
        {{"-verbose", "42"}, [] { EXPECT_EQ(settings.master_volume, 42); }},
        {{"-c", "0"}, [] { EXPECT_EQ(settings.channel_count, 1); }},
        {{"-c", "1"}, [] { EXPECT_EQ(settings.channel_count, 1); }},
        {{"-c", "7"}, [] { EXPECT_EQ(settings.channel_count, 2); }},
        {{"-r", "22050"}, [] { EXPECT_EQ(settings.sample_rate, 22050); }},
        {{"-r", "11025"}, [] { EXPECT_EQ(settings.sample_rate, 11025); }},
        {{"-r", "22050", "-r", "48000"}, [] { EXPECT_EQ(settings.sample_rate, 44100); }},
        {{"-M", "LINEAR"}, [] { EXPECT_EQ(settings.resampling_mode, 1); }},
        {{"-M", "NO_INTERPOLATE"}, [] { EXPECT_EQ(settings.resampling_mode, 0); }},
        {{"-M", "RESAMPLE"}, [] { EXPECT_EQ(settings.resampling_mode, 0); }},
        {{"-M", "FIR_FILTER"}, [] { EXPECT_EQ(settings.resampling_mode, 3); }},
        {{"-M", "linear"}, [] { EXPECT_EQ(settings.resampling_mode, 2); }},
        {{"+N", "+R", "+B", "+S"}, [] { EXPECT_EQ(settings.effect_flags, 1 | 2 | 4 | 8 | 16); }},
        {{"+R", "+B", "-R"}, [] { EXPECT_EQ(settings.effect_flags, 1 | 8); }},
        {{"+X", "-x", "-", "+", "+q"},
         [] {
             // "+X" and "-x" name no option, "-" and "+" alone have no letter above a space, and q
             // does not allow '+'; none of them changes a byte of the settings record.
             player_settings defaults;
             default_settings(defaults);
             EXPECT_EQ(std::memcmp(&settings, &defaults, sizeof defaults), 0);
             EXPECT_EQ(startup.show_status, 1);
         }},
        {{"-a", "5", "-z", "7"},
         [] {
             EXPECT_EQ(start_order, 5u);
             EXPECT_EQ(stop_order, 7);
         }},
        {{"-a", "-3", "-z", "2"},
         [] {
             // -3 is below 1, so the start becomes order 0; for -z, both -4 and 0 become -1, which
             // means no stop.
             EXPECT_EQ(start_order, 0u);
             EXPECT_EQ(stop_order, 2);
         }},
        {{"-z", "-4"}, [] { EXPECT_EQ(stop_order, -1); }},
        {{"-v", "300", "-d"}, [] { EXPECT_EQ(settings.master_volume, 128); }},
        {{"-d", "-v", "300"}, [] { EXPECT_EQ(settings.master_volume, 300); }},
        {{"-O", "null"}, [] { EXPECT_STREQ(driver_name, "null"); }},
        {{"-l", "1"}, [] { EXPECT_EQ(loop_count, 1); }},
        {{"-l", "-1"}, [] { EXPECT_EQ(loop_count, -1); }},
        {{"-l", "1000000"}, [] { EXPECT_EQ(loop_count, 1000000); }},
        {{"-z", "0"}, [] { EXPECT_EQ(stop_order, -1); }},
        // Neither is part of the settings record, so -d leaves them.
        {{"-l", "2", "-F", "4", "-d"},
         [] {
             // -d rewrites only the settings record, so the loop count and fade set before it
             // survive; in contrast, "-v 300 -d" ends at the default volume 128, while "-d -v 300"
             // keeps 300.
             EXPECT_EQ(loop_count, 2);
             EXPECT_EQ(fade_seconds, 4.0);
         }},
        {{"-F", "2.5"}, [] { EXPECT_EQ(fade_seconds, 2.5); }},
        {{"-F", "-3"}, [] { EXPECT_EQ(fade_seconds, 0.0); }},
        {{"-F", "nan"}, [] { EXPECT_EQ(fade_seconds, 0.0); }},
        {{"-F", "1000"}, [] { EXPECT_EQ(fade_seconds, MAX_FADE_SECONDS); }},
        {{"+F", "5", "+l"},
         [] {
             // Neither F nor l allows '+', so both words are skipped without taking "5" as an
             // argument, and "5" becomes a module word. Separately, set_fade_seconds clamps -3 and
             // nan to 0 and 1000 to MAX_FADE_SECONDS.
             EXPECT_EQ(fade_seconds, 0.0);
             EXPECT_EQ(loop_count, 0);
         }},
        {{"song.mod", "-m", "msg.txt", "-s", "s.txt", "-I", "i.txt"},
         [] {
             EXPECT_STREQ(startup.message_file, "msg.txt");
             EXPECT_STREQ(startup.sample_names_file, "s.txt");
             EXPECT_STREQ(startup.instrument_names_file, "i.txt");
         }},
        {{"one.mod", "two.xm"},
         [] {
             // With two module words the last one becomes module_path, which points into the argv
             // strings rather than owning a copy.
             EXPECT_STREQ(module_path, "two.xm");
             EXPECT_EQ(module_path_owned, 0);
         }},
        // An argument is taken whatever it looks like; a missing one ends the reading.
        {{"song.mod", "-o", "-q"},
         [] {
             // -o takes the next word even when it looks like an option, so "-q" here is the
             // output path and verbosity stays 1.
             EXPECT_STREQ(startup.output_path, "-q");
             EXPECT_EQ(settings.verbosity_level, 1);
         }},
        {{"-q", "-v"},
         [] {
             // -v is the last word and has no argument, so the reading stops there; -q, read
             // before it, still applies, and the volume keeps its default 128.
             EXPECT_EQ(settings.verbosity_level, 0);
             EXPECT_EQ(settings.master_volume, 128);
         }},
    };
    for (const option_case &c : cases) {
        SCOPED_TRACE(joined(c.words));
        // parse resets the state first, so no case leaks into the next.
        EXPECT_EQ(parse(c.words).result, COMMAND_LINE_DONE);
        c.check();
    }
}

// Every setting with a letter in the settings table is an option that sets its field: an
// effect by its sign, a setting with words by each of its words, a number clamped to its
// range.
TEST(CommandLineTest, EverySettingLetterSetsItsField) {
    // Counts the setting rows that carry an option letter; 8 matches the setting_option entries in
    // the command line's option table, so adding a lettered row to the settings table also means
    // raising this number.
    int32_t reached = 0;
    // The settings table ends at the first row whose field pointer is null.
    for (const setting_row *row = setting_table; row->field != nullptr; ++row) {
        if (row->option_letter == '\0')
            continue;
        ++reached;
        std::string letter(1, row->option_letter);
        SCOPED_TRACE(letter);
        // Effect rows are switched by sign: '+' must set the row's bit, and a later '-' with the
        // same letter must clear it again.
        if (row->effect_bit != 0) {
            ASSERT_EQ(parse({"+" + letter}).result, COMMAND_LINE_DONE);
            EXPECT_NE(settings.effect_flags & row->effect_bit, 0);
            ASSERT_EQ(parse({"+" + letter, "-" + letter}).result, COMMAND_LINE_DONE);
            EXPECT_EQ(settings.effect_flags & row->effect_bit, 0);
            continue;
        }
        // Rows with words are set through each word in turn, and the field read through the row's
        // member pointer must equal that word's value; a row without words has a null list, which
        // the loop condition also covers.
        for (const setting_word *word = row->words; word != nullptr && word->word != nullptr;
             ++word) {
            ASSERT_EQ(parse({"-" + letter, word->word}).result, COMMAND_LINE_DONE);
            EXPECT_EQ(settings.*row->field, word->value) << word->word;
        }
        // Numeric rows are given one value above and one below their range, and each must clamp to
        // the nearer bound; rows whose lower bound is not below the upper one skip this.
        if (row->lower < row->upper) {
            ASSERT_EQ(parse({"-" + letter, std::to_string(row->upper + 1)}).result,
                      COMMAND_LINE_DONE);
            EXPECT_EQ(settings.*row->field, row->upper);
            ASSERT_EQ(parse({"-" + letter, std::to_string(row->lower - 1)}).result,
                      COMMAND_LINE_DONE);
            EXPECT_EQ(settings.*row->field, row->lower);
        }
    }
    EXPECT_EQ(reached, 8);
}

// Numbers are whole numbers in their range or refused, before anything is played or
// written; so is an end that does not come after the start, in either order of words.
TEST(CommandLineTest, NumbersOutOfRangeAreRefused) {
    // The range text that option_loops prints through LOOP_COUNT_RANGE.
    const std::string loops_range = "a whole number from -1 (for ever) to 1000000";
    struct refused_case {
        std::vector<std::string> words;
        std::string err;
    } cases[] = {
        {{"-l", "twice"}, ">>> ERROR: -l takes " + loops_range + ", not \"twice\"\n"},
        {{"-l", "99999999999"}, ">>> ERROR: -l takes " + loops_range + ", not \"99999999999\"\n"},
        {{"-l", "2147483648"}, ">>> ERROR: -l takes " + loops_range + ", not \"2147483648\"\n"},
        {{"-l", "4294967297"}, ">>> ERROR: -l takes " + loops_range + ", not \"4294967297\"\n"},
        {{"-l", "1000001"}, ">>> ERROR: -l takes " + loops_range + ", not \"1000001\"\n"},
        {{"-l", "-2"}, ">>> ERROR: -l takes " + loops_range + ", not \"-2\"\n"},
        {{"-l", ""}, ">>> ERROR: -l takes " + loops_range + ", not \"\"\n"},
        {{"-l", " 3"}, ">>> ERROR: -l takes " + loops_range + ", not \" 3\"\n"},
        {{"-a", "abc"}, ">>> ERROR: -a takes an order number, not \"abc\"\n"},
        {{"-z", "12x"}, ">>> ERROR: -z takes an order number, not \"12x\"\n"},
        {{"-a", "99999999999"}, ">>> ERROR: -a takes an order number, not \"99999999999\"\n"},
        {{"-a", "7", "-z", "5"}, ">>> ERROR: -z 5 is not after -a 7\n"},
        {{"-z", "5", "-a", "7"}, ">>> ERROR: -z 5 is not after -a 7\n"},
        {{"-a", "3", "-z", "3"}, ">>> ERROR: -z 3 is not after -a 3\n"},
    };
    // Each case is refused with exactly one error line. A loop count fails when it is not a whole
    // number, is above 1000000 or below -1, is empty, or starts with a space. An order position
    // fails on letters or on values beyond INT32_MAX. The stop check runs only after every word is
    // read, so "-z 5 -a 7" is caught as well as "-a 7 -z 5", and equal positions count as not
    // after.
    for (const refused_case &c : cases) {
        SCOPED_TRACE(c.words.back());
        parsed p = parse(c.words);
        EXPECT_EQ(p.result, COMMAND_LINE_REFUSED);
        EXPECT_EQ(p.err, c.err);
    }
}

// -f names a format that a later -o extension overrides: the user is told which wins.
TEST(CommandLineTest, AFormatOverriddenByTheExtensionIsWarnedOf) {
    // The -o extension replaces the kind that -f chose, and because the -f word is still
    // remembered, the warning names both.
    parsed p = parse({"song.mod", "-f", "wav", "-o", "out.flac"});
    EXPECT_EQ(startup.export_kind, EXPORT_FLAC);
    EXPECT_EQ(p.err, ">>> WARNING: the extension of \"out.flac\" chooses another format than -f "
                     "wav: the extension wins\n");
    // The same format, an extension that chooses none, or -f after -o: nothing to tell.
    EXPECT_EQ(parse({"song.mod", "-f", "flac", "-o", "out.flac"}).err, "");
    // "noextension" has no '.', so the kind stays as -f set it and there is nothing to warn about.
    EXPECT_EQ(parse({"song.mod", "-f", "wav", "-o", "noextension"}).err, "");
    // -o clears the remembered -f word, so a later -f changes the kind without a warning.
    EXPECT_EQ(parse({"song.mod", "-o", "out.flac", "-f", "wav"}).err, "");
}

TEST(CommandLineTest, VersionStopsReading) {
    // -V returns at once: the module word before it is already stored, but the -q after it is
    // never read, so verbosity stays 1.
    parsed p = parse({"song.mod", "-V", "-q"});
    EXPECT_EQ(p.result, COMMAND_LINE_VERSION);
    EXPECT_STREQ(module_path, "song.mod");
    EXPECT_EQ(settings.verbosity_level, 1);
}

// "--" ends the options; long options take the actions of their letters; a long option
// the table lacks, or one given an argument it does not take, stops the reading.
TEST(CommandLineTest, LongOptionsAndTheEndOfOptions) {
    // Each case gives the expected result, module_path (null when no module word was read),
    // verbosity and standard error.
    struct long_case {
        std::vector<std::string> words;
        int result;
        const char *module; ///< module_path afterwards
        int verbosity;
        const char *err;
    } cases[] = {
        {{"-q", "--", "-x.xm"}, COMMAND_LINE_DONE, "-x.xm", 0, ""},
        {{"--", "--", "-q"}, COMMAND_LINE_DONE, "-q", 1, ""},
        {{"--", "--help"}, COMMAND_LINE_DONE, "--help", 1, ""},
        {{"-j", "--", "-o.xm"}, COMMAND_LINE_DONE, "-o.xm", 1, ""},
        {{"song.mod", "--version", "-q"}, COMMAND_LINE_VERSION, "song.mod", 1, ""},
        {{"song.mod", "-q", "--help"}, COMMAND_LINE_HELP, "song.mod", 0, ""},
        {{"song.mod", "--quiet", "-q"},
         COMMAND_LINE_REFUSED,
         "song.mod",
         1,
         ">>> ERROR: unknown option --quiet\n"},
        {{"--vers", "song.mod"},
         COMMAND_LINE_REFUSED,
         nullptr,
         1,
         ">>> ERROR: unknown option --vers\n"},
        {{"--help=me"},
         COMMAND_LINE_REFUSED,
         nullptr,
         1,
         ">>> ERROR: option --help takes no argument\n"},
        {{"---", "song.mod"}, COMMAND_LINE_REFUSED, nullptr, 1, ">>> ERROR: unknown option ---\n"},
    };
    // After "--", every word is a module word, even "--", "--help" or "-q". "--help" among other
    // words returns COMMAND_LINE_HELP after applying the options before it. Long names must match
    // in full: "--quiet" and "--vers" are unknown, and "--help=me" is refused for its argument;
    // each stops the reading with one error line.
    for (const long_case &c : cases) {
        SCOPED_TRACE(joined(c.words));
        parsed p = parse(c.words);
        EXPECT_EQ(p.result, c.result);
        EXPECT_STREQ(module_path, c.module);
        EXPECT_EQ(settings.verbosity_level, c.verbosity);
        EXPECT_EQ(p.err, c.err);
    }
}

// Every module word is kept in order, the last one is module_path; the jobs that work on
// one file refuse several, or a directory, naming the first of them; -j and play take
// them, and -i ignores the jobs.
TEST(CommandLineTest, SeveralModuleFiles) {
    // temp_dir provides an existing directory; its path as the only module word is refused by the
    // one-file jobs, just as several files are.
    temp_dir dir;
    const char *parallel = "works on one module file; for many, run one job per file with "
                           "GNU parallel, as the README shows under \"Collections\"\n";
    struct list_case {
        std::vector<std::string> words;
        int result;
        std::string err;
    } cases[] = {
        {{"a.xm", "b.xm", "c.xm"}, COMMAND_LINE_DONE, ""},
        {{"a.xm", "-j", "b.xm"}, COMMAND_LINE_DONE, ""},
        {{"a.xm", "b.xm", "-Z", "--repeat"}, COMMAND_LINE_DONE, ""},
        {{"a.xm", "b.xm", "-o", "x.wav"},
         COMMAND_LINE_REFUSED,
         std::string(">>> ERROR: -o ") + parallel},
        {{"-s", "s.txt", "-m", "m.txt", "a.xm", "b.xm"},
         COMMAND_LINE_REFUSED,
         std::string(">>> ERROR: -s ") + parallel},
        {{dir.path, "-I", "i.txt"}, COMMAND_LINE_REFUSED, std::string(">>> ERROR: -I ") + parallel},
        {{"a.xm", "b.xm", "-o", "x.wav", "-i"}, COMMAND_LINE_DONE, ""},
        {{"a.xm", "-o", "x.wav"}, COMMAND_LINE_DONE, ""},
    };
    // The error names the first one-file option read, not the last. -j, -Z and --repeat accept
    // several module words, and -i lets several files through even with -o.
    for (const list_case &c : cases) {
        SCOPED_TRACE(joined(c.words));
        parsed p = parse(c.words);
        EXPECT_EQ(p.result, c.result);
        EXPECT_EQ(p.err, c.err);
    }
    // -q between the module words is an option, and "-c.xm" after "--" is a module word, so three
    // words are kept and the last one is module_path.
    parse({"a.xm", "-q", "b.xm", "--", "-c.xm"});
    ASSERT_EQ(module_words.size(), 3u);
    EXPECT_STREQ(module_words[0], "a.xm");
    EXPECT_STREQ(module_words[2], "-c.xm");
    EXPECT_STREQ(module_path, "-c.xm");
    EXPECT_EQ(startup.shuffle, 0);
    // Only a.xm is a module word here; --shuffle and -L just set their flags.
    parse({"--shuffle", "a.xm", "-L"});
    EXPECT_EQ(module_words.size(), 1u);
    EXPECT_EQ(startup.shuffle, 1);
    EXPECT_EQ(startup.repeat, 1);
}

// Every long option stands for an option the command line has.
TEST(CommandLineTest, EveryLongOptionIsRead) {
    // Walks long_option_table up to its null-name end, building "--name", or "--name=argument"
    // when the option takes an argument.
    for (const long_option *row = long_option_table; row->name != nullptr; ++row) {
        // Each argument one its option takes.
        const char *argument = row->short_letter == 'E'            ? "=openmpt"
                               : row->short_letter == STEMS_LETTER ? "=instruments"
                               : row->short_letter == 'f'          ? "=wav"
                               : row->short_letter == 'o'          ? "=out.wav"
                                                                   : "=1";
        // Options that take an argument get one they accept: an engine name, a stems kind, a
        // format or an output file; every other option gets "=1".
        std::string word = std::string("--") + row->name + (row->takes_argument ? argument : "");
        SCOPED_TRACE(word);
        // The channel options need the openmpt engine, and stems a file.
        parsed p = parse({"song.mod", "-E", "openmpt", "-o", "song.wav", word});
        EXPECT_NE(p.result, COMMAND_LINE_REFUSED);
        EXPECT_EQ(p.err, "");
    }
    // Some long options set the engine, the ranges or the subsong, so these are restored for the
    // tests that follow.
    current_decoder = decoder_engines[0];
    forget_ranges();
}

// A time range and a subsong come from long options alone; an order range cannot join a
// time range, an end must come after its start, and only the openmpt engine has subsongs.
TEST(CommandLineTest, TimeRangeAndSubsong) {
    struct range_case {
        std::vector<std::string> words;
        int result;
        int64_t from, to;
        int32_t subsong;
        const char *err;
    } cases[] = {
        {{"s.it", "--from=1:30", "--to", "100.5"}, COMMAND_LINE_DONE, 90000, 100500, 0, ""},
        {{"s.it", "--to=0:01"}, COMMAND_LINE_DONE, -1, 1000, 0, ""},
        {{"s.it", "-E", "openmpt", "--subsong=2"}, COMMAND_LINE_DONE, -1, -1, 2, ""},
        {{"s.it", "--subsong", "1"}, COMMAND_LINE_DONE, -1, -1, 1, ""},
        {{"s.it", "--subsong=2", "-E", "openmpt"}, COMMAND_LINE_DONE, -1, -1, 2, ""},
        {{"s.it", "--subsong=2"},
         COMMAND_LINE_REFUSED,
         -1,
         -1,
         2,
         ">>> ERROR: subsongs need the openmpt engine (-E openmpt)\n"},
        {{"s.it", "--subsong=0"},
         COMMAND_LINE_REFUSED,
         -1,
         -1,
         0,
         ">>> ERROR: --subsong takes a number from 1, not \"0\"\n"},
        {{"s.it", "-a", "0", "--from=5"},
         COMMAND_LINE_REFUSED,
         5000,
         -1,
         0,
         ">>> ERROR: --from and --to cannot be used with -a or -z\n"},
        {{"s.it", "--to=5", "-z", "3"},
         COMMAND_LINE_REFUSED,
         -1,
         5000,
         0,
         ">>> ERROR: --from and --to cannot be used with -a or -z\n"},
        {{"s.it", "--from=1:00", "--to=60"},
         COMMAND_LINE_REFUSED,
         60000,
         60000,
         0,
         ">>> ERROR: --to 1:00.000 is not after --from 1:00.000\n"},
        {{"s.it", "--to=0"},
         COMMAND_LINE_REFUSED,
         -1,
         0,
         0,
         ">>> ERROR: --to 0:00.000 is not after --from 0:00.000\n"},
        {{"s.it", "--from=1:75"},
         COMMAND_LINE_REFUSED,
         -1,
         -1,
         0,
         ">>> ERROR: --from takes a time, seconds (90, 90.5) or minutes and seconds (1:30, "
         "1:30.250), not \"1:75\"\n"},
        // The letters of the long-only options name nothing after a single '-'.
        {{"s.it", "-\x01", "5"}, COMMAND_LINE_DONE, -1, -1, 0, ""},
    };
    // --from "1:30" reads as 90000 ms and --to "100.5" as 100500. A value a parser accepted stays
    // set even when range_refused later refuses the words, as with --subsong=2 without openmpt;
    // "--subsong=2 -E openmpt" passes because the engine check waits for every word. "--subsong=0"
    // is refused as it is read, so the subsong stays 0.
    for (const range_case &c : cases) {
        SCOPED_TRACE(joined(c.words));
        parsed p = parse(c.words);
        EXPECT_EQ(p.result, c.result);
        // "-a 0" still counts as an order range. With no --from, "--to=0" is compared against 0
        // and refused, and the unset --from prints as 0:00.000. "-\x01" has no letter above a
        // space, so it is skipped and "5" becomes a module word.
        EXPECT_EQ(range_from_ms, c.from);
        EXPECT_EQ(range_to_ms, c.to);
        EXPECT_EQ(chosen_subsong, c.subsong);
        EXPECT_EQ(p.err, c.err);
    }
    // Restores the unset ranges and the first engine for the tests that follow.
    forget_ranges();
}

// The engine builds every module of the run; a name it does not know ends the run with
// the list of names.
TEST(CommandLineTest, EngineIsChosenByName) {
    struct engine_case {
        std::vector<std::string> words;
        int result;
        const char *engine;
        const char *err;
    } cases[] = {
        {{"-E", "openmpt", "song.it"}, COMMAND_LINE_DONE, "openmpt", ""},
        {{"--engine", "openmpt"}, COMMAND_LINE_DONE, "openmpt", ""},
        {{"-E", "openmpt", "--engine=modplug"}, COMMAND_LINE_DONE, "modplug", ""},
        {{"song.it", "-E", "OpenMPT"},
         COMMAND_LINE_REFUSED,
         "modplug",
         ">>> ERROR: -E takes an engine (modplug, openmpt), not \"OpenMPT\"\n"},
        {{"--engine="},
         COMMAND_LINE_REFUSED,
         "modplug",
         ">>> ERROR: -E takes an engine (modplug, openmpt), not \"\"\n"},
    };
    for (const engine_case &c : cases) {
        SCOPED_TRACE(joined(c.words));
        // Each case starts from the first engine, named modplug here, so a refused case must leave
        // that engine in place. Names match exactly: "OpenMPT" and an empty name are refused with
        // the list of known names, and a later --engine replaces an earlier -E.
        current_decoder = decoder_engines[0];
        parsed p = parse(c.words);
        EXPECT_EQ(p.result, c.result);
        EXPECT_STREQ(current_decoder->name, c.engine);
        EXPECT_EQ(p.err, c.err);
    }
    current_decoder = decoder_engines[0];
}

// A batch job needs a module: without one the first batch option is named and the words
// are refused, unless -i asks for the shell, which ignores the batch options.
TEST(CommandLineTest, BatchOptionWithoutAModuleIsRefused) {
    struct batch_case {
        std::vector<std::string> words;
        int result;
        const char *err;
    } cases[] = {
        {{"-q", "-o", "x.flac"}, COMMAND_LINE_REFUSED, ">>> ERROR: no module file given for -o\n"},
        {{"-j"}, COMMAND_LINE_REFUSED, ">>> ERROR: no module file given for -j\n"},
        {{"-s", "s.txt", "-m", "m.txt"},
         COMMAND_LINE_REFUSED,
         ">>> ERROR: no module file given for -s\n"},
        {{"-I", "i.txt"}, COMMAND_LINE_REFUSED, ">>> ERROR: no module file given for -I\n"},
        {{"-m"}, COMMAND_LINE_REFUSED, ">>> ERROR: no module file given for -m\n"},
        {{"-output", "x.wav"}, COMMAND_LINE_REFUSED, ">>> ERROR: no module file given for -o\n"},
        {{"-j", "--"}, COMMAND_LINE_REFUSED, ">>> ERROR: no module file given for -j\n"},
        {{"-j", "-i"}, COMMAND_LINE_DONE, ""},
        {{"-o", "x.flac", "song.mod"}, COMMAND_LINE_DONE, ""},
        {{"-f", "wav", "-q", "-w"}, COMMAND_LINE_DONE, ""},
    };
    // "-m" without its argument still counts as a batch option, because its letter is recorded
    // before the missing argument stops the reading. "-output" acts as -o. "--" ends the options
    // but names no module. -i lets batch options through, and -f is not a batch option.
    for (const batch_case &c : cases) {
        SCOPED_TRACE(joined(c.words));
        parsed p = parse(c.words);
        EXPECT_EQ(p.result, c.result);
        EXPECT_EQ(p.err, c.err);
    }
}

TEST(CommandLineTest, ExportKindRules) {
    struct kind_case {
        std::vector<std::string> words;
        int kind;
        int aiff_bits;
    } cases[] = {
        {{"-o", "out.wav"}, EXPORT_WAV, 16},
        {{"-o", "OUT.WAV"}, EXPORT_WAV, 16},
        {{"-o", "out.it"}, EXPORT_IT, 16},
        {{"-o", "out.aif"}, EXPORT_AIFF, 16},
        {{"-o", "out.pcm"}, EXPORT_RAW, 16},
        {{"-o", "out.raw"}, EXPORT_RAW_LE, 16},
        {{"-o", "out.mp2"}, EXPORT_UNKNOWN, 16},
        {{"-f", "wav", "-o", "out.mp2"}, EXPORT_UNKNOWN, 16},
        {{"-o", "out.mp2", "-f", "wav"}, EXPORT_WAV, 16},
        {{"-o", "out.flac"}, EXPORT_FLAC, 16},
        {{"-o", "out.Ogg"}, EXPORT_VORBIS, 16},
        {{"-o", "out.OGA"}, EXPORT_VORBIS, 16},
        {{"-o", "out.opus"}, EXPORT_OPUS, 16},
        {{"-f", "wav", "-o", "out.mp3"}, EXPORT_MP3, 16},
        {{"-o", "out.mp3", "-f", "wav"}, EXPORT_WAV, 16},
        {{"-f", "flac24", "-o", "out.FLAC"}, EXPORT_FLAC, 16},
        {{"-o", "out.flac", "-f", "flac24"}, EXPORT_FLAC24, 16},
        {{"-o", "out.wav", "-f", "flac"}, EXPORT_FLAC, 16},
        {{"-f", "vorbis"}, EXPORT_VORBIS, 16},
        {{"-f", "opus"}, EXPORT_OPUS, 16},
        {{"-f", "mp3"}, EXPORT_MP3, 16},
        {{"-f", "mp3", "-f", "Opus"}, EXPORT_MP3, 16},
        {{"-f", "wav", "-o", "../out"}, EXPORT_UNKNOWN, 16},
        {{"-f", "wav", "-o", "noextension"}, EXPORT_WAV, 16},
        {{"-f", "aiff24", "-o", "song.AIFF"}, EXPORT_AIFF, 16},
        {{"-o", "song.AIFF", "-f", "aiff24"}, EXPORT_AIFF, 24},
        {{"-f", "aiff16"}, EXPORT_AIFF, 16},
        {{"-f", "s16se"}, EXPORT_RAW, 16},
        {{"-f", "s16le"}, EXPORT_RAW_LE, 16},
        {{"-f", "s16be"}, EXPORT_RAW_BE, 16},
        {{"-f", "it"}, EXPORT_IT, 16},
        {{"-f", "WAV"}, EXPORT_UNKNOWN, 16},
        {{"-f", "wav", "-f", "aiff"}, EXPORT_WAV, 16},
    };
    // Extensions match in any case; .pcm gives raw and .raw raw little-endian. An unknown
    // extension, such as .mp2 or the "/out" after the last '.' of "../out", sets EXPORT_UNKNOWN
    // even after -f. Whichever of -f and -o comes later decides the kind. Format names are
    // case-sensitive: "WAV", "Opus" and "aiff" are rejected and leave the kind as it was.
    // aiff_bits becomes 24 only when -f aiff24 comes after the .AIFF extension, whose format
    // carries 16 bits.
    for (const kind_case &c : cases) {
        SCOPED_TRACE(c.words.back());
        parse(c.words);
        EXPECT_EQ(startup.export_kind, c.kind);
        EXPECT_EQ(startup.aiff_bits, c.aiff_bits);
    }
}

TEST(CommandLineTest, InvalidFormatIsReportedPlainly) {
    // An unknown -f name gets a plain message with no error prefix and does not refuse the words.
    parsed p = parse({"-f", "aiff"});
    EXPECT_EQ(p.err, "Invalid format -- aiff\n");
    EXPECT_EQ(parse({"-f", "wav"}).err, "");
}

TEST(CommandLineTest, UsageText) {
    std::string expected = "Usage: ./mt [<module file>] [<options>]\n"
                           "\n"
                           "Options\n"
                           "-V : print the Marrowtide version and exit.\n"
                           "-i : Interactive mode (this is the default mode\n"
                           "     when no module file is given on command line.\n"
                           "-q : Quiet; Do not print the status bar.\n"
                           "-a <pos> : Start playback/export at order position <pos>.\n"
                           "-z <pos> : End playback/export at order position <pos>.\n"
                           "-o <output file> : Export loaded module to <output file>.\n"
                           "-f <output format> : Select a format to export loaded module.\n"
                           "                     Available formats:\n"
                           "                     it, wav, aiff, s16se, s16le, s16be\n"
                           "-d : Use the default config scheme.\n"
                           "-w : Save the current config scheme.\n"
                           "-m <output file> : Export module text message to <output file>.\n"
                           "-s <output file> : Export module samplenames to <output file>.\n"
                           "-I <output file> : Export module instrumentnames to <output file>.\n"
                           "Audio options:\n"
                           "-v <level> : Volume level (1-512)\n"
                           "-c <channels> : N. of channels. Possible values\n"
                           "                1 = mono ; 2 = stereo\n"
                           "-O <driver> : audio driver\n"
                           "              alsa09, alsa, oss, sun, macosx, arts, irix, esd, null\n"
                           "-r <rate> : Sampling rate in Hz. Available values:\n"
                           "            11025, 16000, 22050, 24000, 32000, 44100\n"
                           "-M <mode> : Resampling mode. Available modes:\n"
                           "            NO_INTERPOLATE, LINEAR, SPLINE, FIR_FILTER\n"
                           "+N,+R,+B,+S : Enable Noise Reduction, reverb, megabass\n"
                           "              & surround.\n"
                           "-N,-R,-B,-S : Disable Noise Reduction, reverb, megabass\n"
                           "              & surround.\n";
    // The whole usage text goes to standard error, and nothing goes to standard output; its rate
    // and resampling lines are built from the settings table's words.
    captured_output got = capture_output([] { print_usage("./mt"); });
    EXPECT_EQ(got.err, expected);
    EXPECT_EQ(got.out, "");
}

TEST(CommandLineTest, VersionLines) {
    // print_version writes to standard output, unlike the usage text.
    EXPECT_EQ(capture_output([] { print_version(); }).out,
              "Marrowtide B5.1, September 2006\n"
              "compiled by root at Fri Oct 16 10:23:48 UTC 2026 on FreeBSD\n");
}

} // namespace
