#include "app/command_line.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "app/channel_options.h"
#include "app/long_options.h"
#include "app/module_list.h"
#include "console/log.h"
#include "console/text.h"
#include "export/export_formats.h"
#include "playback/audio_output.h"
#include "playback/decoder.h"
#include "playback/module_state.h"
#include "settings/render_options.h"
#include "settings/setting_table.h"
#include "settings/settings.h"
#include "settings/settings_file.h"
#include "settings/subsong_choice.h"
#include "settings/time_range.h"

startup_choices startup;

namespace {

// The first line names the program; it is printed with its own format.
constexpr const char *USAGE_OPTIONS =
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
    "                     it, wav, aiff, s16se, s16le, s16be\n";

constexpr const char *USAGE_FILES =
    "-d : Use the default config scheme.\n"
    "-w : Save the current config scheme.\n"
    "-m <output file> : Export module text message to <output file>.\n"
    "-s <output file> : Export module samplenames to <output file>.\n"
    "-I <output file> : Export module instrumentnames to <output file>.\n";

constexpr const char *USAGE_AUDIO =
    "Audio options:\n"
    "-v <level> : Volume level (1-512)\n"
    "-c <channels> : N. of channels. Possible values\n"
    "                1 = mono ; 2 = stereo\n"
    "-O <driver> : audio driver\n"
    "              alsa09, alsa, oss, sun, macosx, arts, irix, esd, null\n"
    "-r <rate> : Sampling rate in Hz. Available values:\n";

// The sample rates and the resampling modes come from the settings table.
constexpr const char *USAGE_RESAMPLING = "-M <mode> : Resampling mode. Available modes:\n";

constexpr const char *USAGE_EFFECTS = "+N,+R,+B,+S : Enable Noise Reduction, reverb, megabass\n"
                                      "              & surround.\n"
                                      "-N,-R,-B,-S : Disable Noise Reduction, reverb, megabass\n"
                                      "              & surround.\n";

void choose_format(const export_format &format) {
    startup.export_kind = format.kind;
    if (format.kind == EXPORT_AIFF)
        startup.aiff_bits = format.bits;
}

// The extension runs from the last '.' of the whole path, also one inside a directory
// name; a path without any '.' leaves the kind as it was.
void kind_from_output_path(const char *path) {
    const char *dot = std::strrchr(path, '.');
    if (dot == nullptr)
        return;
    if (const export_format *format = export_format_of_extension(dot))
        choose_format(*format);
    else
        startup.export_kind = EXPORT_UNKNOWN;
}

void kind_from_format_name(const char *name) {
    if (const export_format *format = export_format_named(name))
        choose_format(*format);
    else
        std::fprintf(stderr, "Invalid format -- %s\n", name);
}

void set_effect(char sign, setting_id id) {
    int32_t bit = setting_table[id].effect_bit;
    if (sign == '+')
        settings.effect_flags |= bit;
    else
        settings.effect_flags &= ~bit;
}

// Each option handler gets the option's sign ('-' or '+') and its argument word (null
// for options without one).
using option_handler = void (*)(char sign, const char *argument);

void option_shell(char, const char *) {
    startup.want_shell = 1;
}

void option_quiet(char, const char *) {
    // Each -q lowers the level once more, also below 0, down to the lowest a record can
    // hold: a settings file may start it anywhere.
    if (settings.verbosity_level > INT32_MIN)
        settings.verbosity_level -= 1;
    startup.show_status = 0;
}

void option_defaults(char, const char *) {
    default_settings(settings);
}
void option_save(char, const char *) {
    startup.want_save = 1;
}

// Set by a handler that refused its argument (after saying why): the program ends.
bool option_refused = false;

// An order position: a whole number, of which every one below 1 means the first order.
bool read_order(char letter, const char *argument, long &position) {
    if (parse_whole_number(argument, LONG_MIN, INT32_MAX, position))
        return true;
    log_error("-%c takes an order number, not \"%s\"\n", letter, argument);
    option_refused = true;
    return false;
}

// Whether -a or -z was given: an order range, which a time range cannot join.
bool orders_given = false;

void option_start(char, const char *argument) {
    orders_given = true;
    long position = 0;
    if (read_order('a', argument, position))
        start_order = position < 1 ? 0 : static_cast<uint32_t>(position);
}

// Whether the stop comes after the start is judged once every option is read.
void option_stop(char, const char *argument) {
    orders_given = true;
    long position = 0;
    if (read_order('z', argument, position))
        stop_order = position < 1 ? -1 : static_cast<int32_t>(position);
}

// The -f word that chose the format, while no -o extension has chosen another since.
const char *format_option = nullptr;

void option_output(char, const char *argument) {
    startup.output_path = argument;
    int kind = startup.export_kind;
    kind_from_output_path(argument);
    if (format_option != nullptr && startup.export_kind != kind &&
        startup.export_kind != EXPORT_UNKNOWN)
        log_warning("the extension of \"%s\" chooses another format than -f %s: the "
                    "extension wins\n",
                    argument, format_option);
    format_option = nullptr;
}

void option_format(char, const char *argument) {
    kind_from_format_name(argument);
    format_option = argument;
}
void option_message(char, const char *argument) {
    startup.message_file = argument;
}
void option_samples(char, const char *argument) {
    startup.sample_names_file = argument;
}
void option_instruments(char, const char *argument) {
    startup.instrument_names_file = argument;
}
void option_describe(char, const char *) {
    startup.describe_module = 1;
}

void option_shuffle(char, const char *) {
    startup.shuffle = 1;
}
void option_repeat(char, const char *) {
    startup.repeat = 1;
}

void option_loops(char, const char *argument) {
    if (parse_loop_count(argument, loop_count))
        return;
    log_error("-l takes %s, not \"%s\"\n", LOOP_COUNT_RANGE, argument);
    option_refused = true;
}

void option_fade(char, const char *argument) {
    set_fade_seconds(std::strtod(argument, nullptr));
}

void option_volume(char, const char *argument) {
    // Read as unsigned: every negative level is a huge one, and so the loudest.
    auto level = static_cast<uint32_t>(std::strtol(argument, nullptr, 10));
    settings.master_volume = setting_clamp(setting_table[SETTING_VOLUME], level);
}

void option_channels(char, const char *argument) {
    settings.channel_count = setting_clamp(setting_table[SETTING_CHANNELS], text_to_int(argument));
}

void option_driver(char, const char *argument) {
    driver_name = argument;
}

void option_rate(char, const char *argument) {
    int32_t rate = text_to_int(argument);
    settings.sample_rate = is_offered_sample_rate(rate) ? rate : DEFAULT_SAMPLE_RATE;
}

void option_resampling(char, const char *argument) {
    if (const setting_word *word =
            setting_word_matching(setting_table[SETTING_RESAMPLING], argument, SETTING_MATCH_EXACT))
        settings.resampling_mode = word->value;
}

void option_noise(char sign, const char *) {
    set_effect(sign, SETTING_NOISE_REDUCTION);
}
void option_reverb(char sign, const char *) {
    set_effect(sign, SETTING_REVERB);
}
void option_megabass(char sign, const char *) {
    set_effect(sign, SETTING_MEGABASS);
}
void option_surround(char sign, const char *) {
    set_effect(sign, SETTING_SURROUND);
}

// Before any module is loaded: the engine builds every module of the run.
void option_engine(char, const char *argument) {
    if (const decoder_ops *engine = find_decoder_engine(argument)) {
        current_decoder = engine;
        return;
    }
    log_error("-E takes an engine (%s), not \"%s\"\n", decoder_engine_names().c_str(), argument);
    option_refused = true;
}

void read_time(const char *name, const char *argument, int64_t &milliseconds) {
    if (parse_time_position(argument, milliseconds))
        return;
    log_error("--%s takes a time, %s, not \"%s\"\n", name, TIME_FORMS, argument);
    option_refused = true;
}

void option_from(char, const char *argument) {
    read_time("from", argument, range_from_ms);
}
void option_to(char, const char *argument) {
    read_time("to", argument, range_to_ms);
}

void option_subsong(char, const char *argument) {
    if (parse_subsong_number(argument, chosen_subsong))
        return;
    log_error("--subsong takes a number from 1, not \"%s\"\n", argument);
    option_refused = true;
}

// The ranges and the subsong, once every option is read: an order range and a time range
// together, an end before its start, a subsong the engine cannot choose.
bool range_refused() {
    if (orders_given && time_range_set()) {
        log_error("--from and --to cannot be used with -a or -z\n");
        return true;
    }
    // An end before the start would cut the export after its first chunk.
    if (stop_order > 0 && static_cast<int64_t>(stop_order) <= static_cast<int64_t>(start_order)) {
        log_error("-z %d is not after -a %u\n", static_cast<int>(stop_order),
                  static_cast<unsigned>(start_order));
        return true;
    }
    if (range_to_ms >= 0 && range_to_ms <= (range_from_ms > 0 ? range_from_ms : 0)) {
        log_error("--to %s is not after --from %s\n", time_position_text(range_to_ms).text,
                  time_position_text(range_from_ms).text);
        return true;
    }
    if (chosen_subsong > 1 && current_decoder->select_subsong == nullptr) {
        log_error("%s\n", SUBSONGS_NEED_OPENMPT);
        return true;
    }
    return false;
}

// The channel options' handlers report their own refusals.
template <int (*handler)(const char *)> void channel_option(char, const char *argument) {
    if (!handler(argument))
        option_refused = true;
}

struct option_entry {
    char letter;
    int plus_allowed; ///< 1 when the option also exists with '+'
    int takes_argument;
    option_handler handler; ///< null for -V, which read_command_line handles itself
};

constexpr char VERSION_LETTER = 'V';
// --help: the usage text, which no single-letter option among other words gives.
constexpr char HELP_LETTER = 'h';
// The batch jobs, which need a module: without one they are an error, not the shell.
constexpr const char *BATCH_LETTERS = "omsIj";
// The batch jobs that work on one module file only.
constexpr const char *ONE_FILE_LETTERS = "omsI";

// A setting's option: its letter, and whether it takes '+' (the effects) or an argument (the
// others), come from its row of the settings table.
constexpr option_entry setting_option(setting_id id, option_handler handler) {
    const setting_row &row = setting_table[id];
    return {row.option_letter, row.effect_bit != 0 ? 1 : 0, row.effect_bit == 0 ? 1 : 0, handler};
}

constexpr option_entry OPTION_TABLE[] = {
    {'V', 0, 0, nullptr},
    {'i', 0, 0, option_shell},
    {'q', 0, 0, option_quiet},
    {'d', 0, 0, option_defaults},
    {'w', 0, 0, option_save},
    {'a', 0, 1, option_start},
    {'z', 0, 1, option_stop},
    {'o', 0, 1, option_output},
    {'f', 0, 1, option_format},
    {'m', 0, 1, option_message},
    {'s', 0, 1, option_samples},
    {'I', 0, 1, option_instruments},
    setting_option(SETTING_VOLUME, option_volume),
    setting_option(SETTING_CHANNELS, option_channels),
    {'O', 0, 1, option_driver},
    setting_option(SETTING_SAMPLE_RATE, option_rate),
    setting_option(SETTING_RESAMPLING, option_resampling),
    setting_option(SETTING_NOISE_REDUCTION, option_noise),
    setting_option(SETTING_REVERB, option_reverb),
    setting_option(SETTING_MEGABASS, option_megabass),
    setting_option(SETTING_SURROUND, option_surround),
    {'j', 0, 0, option_describe},
    {'l', 0, 1, option_loops},
    {'F', 0, 1, option_fade},
    {'E', 0, 1, option_engine},
    {LONG_ONLY_FROM, 0, 1, option_from},
    {LONG_ONLY_TO, 0, 1, option_to},
    {LONG_ONLY_SUBSONG, 0, 1, option_subsong},
    {'Z', 0, 0, option_shuffle},
    {'L', 0, 0, option_repeat},
    {MUTE_LETTER, 0, 1, channel_option<option_mute_list>},
    {SOLO_LETTER, 0, 1, channel_option<option_solo_list>},
    // --stems alone or --stems=<kind>: never the next word.
    {STEMS_LETTER, 0, 0, channel_option<option_stems_kind>},
    {JOBS_LETTER, 0, 1, channel_option<option_stem_jobs>},
    {METERS_LETTER, 0, 0, channel_option<option_meters_on>},
    {'\0', 0, 0, nullptr},
};

const option_entry *find_option(char sign, char letter) {
    if (letter == '\0')
        return nullptr;
    for (const option_entry *row = OPTION_TABLE; row->letter != '\0'; ++row)
        if (row->letter == letter && (sign == '-' || row->plus_allowed))
            return row;
    return nullptr;
}

// One usage line listing a setting's words, under its option's line.
void print_setting_words(setting_id id) {
    char words[128];
    setting_word_list(setting_table[id], ", ", words, sizeof words);
    std::fprintf(stderr, "            %s\n", words);
}

} // namespace

int is_help_request(int argc, char **argv) {
    return argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0);
}

int read_command_line(int argc, char **argv) {
    option_refused = false;
    orders_given = false;
    format_option = nullptr;
    channel_options_reset();
    bool options_ended = false;
    bool module_named = false;
    char first_batch_letter = '\0';
    char first_one_file_letter = '\0';
    module_words.clear();
    for (int i = 1; i < argc; ++i) {
        char *word = argv[i];
        if (options_ended || (word[0] != '-' && word[0] != '+')) {
            module_path = word;
            module_path_owned = 0;
            module_named = true;
            module_words.push_back(word);
            continue;
        }
        const option_entry *option = nullptr;
        const char *argument = nullptr;
        if (word[0] == '-' && word[1] == '-') {
            long_option_match match;
            int result = read_long_option(long_option_table, argc, argv, i, match);
            if (result == LONG_OPTION_END) {
                options_ended = true;
                continue;
            }
            if (result != LONG_OPTION_FOUND) {
                report_long_option(result, word);
                return COMMAND_LINE_REFUSED;
            }
            if (match.option->short_letter == HELP_LETTER)
                return COMMAND_LINE_HELP;
            option = find_option('-', match.option->short_letter);
            argument = match.argument;
        } else if (static_cast<unsigned char>(word[1]) > ' ') {
            option = find_option(word[0], word[1]);
            if (option != nullptr && option->takes_argument && i + 1 < argc)
                argument = argv[++i];
        }
        if (option == nullptr)
            continue; // a letter that names no option: the word does nothing
        if (first_batch_letter == '\0' && std::strchr(BATCH_LETTERS, option->letter) != nullptr)
            first_batch_letter = option->letter;
        if (first_one_file_letter == '\0' &&
            std::strchr(ONE_FILE_LETTERS, option->letter) != nullptr)
            first_one_file_letter = option->letter;
        if (option->letter == VERSION_LETTER)
            return COMMAND_LINE_VERSION;
        if (option->takes_argument && argument == nullptr)
            break; // an option missing its argument does nothing
        option->handler(word[0], argument);
        if (option_refused)
            return COMMAND_LINE_REFUSED;
    }
    if (range_refused())
        return COMMAND_LINE_REFUSED;
    if (!channel_options_check(startup.output_path))
        return COMMAND_LINE_REFUSED;
    if (first_batch_letter != '\0' && !module_named && !startup.want_shell) {
        log_error("no module file given for -%c\n", first_batch_letter);
        return COMMAND_LINE_REFUSED;
    }
    if (first_one_file_letter != '\0' && !startup.want_shell && module_words_are_list()) {
        report_job_needs_one_file(first_one_file_letter);
        return COMMAND_LINE_REFUSED;
    }
    return COMMAND_LINE_DONE;
}

void print_usage(const char *program_name) {
    std::fprintf(stderr, "Usage: %s [<module file>] [<options>]\n", program_name);
    std::fputs(USAGE_OPTIONS, stderr);
    std::fputs(USAGE_FILES, stderr);
    std::fputs(USAGE_AUDIO, stderr);
    print_setting_words(SETTING_SAMPLE_RATE);
    std::fputs(USAGE_RESAMPLING, stderr);
    print_setting_words(SETTING_RESAMPLING);
    std::fputs(USAGE_EFFECTS, stderr);
}
