/*
 * Matches one "--" word of argv against a long_option table, whose rows end at a null name, and
 * turns the outcome into a long_option_result. report_long_option then turns the failing results
 * into log_error messages. The program's table maps each long name to a single-letter option or a
 * LONG_ONLY_ letter, with takes_argument 0, 1 or LONG_ARGUMENT_OPTIONAL.
 */
#include "app/long_options.h"

#include <cstring>

#include "app/channel_options.h"
#include "console/log.h"

// clang-format off
const long_option long_option_table[] = {
    {"help", 'h', 0},
    {"version", 'V', 0},
    {"engine", 'E', 1},
    {"output", 'o', 1},
    {"format", 'f', 1},
    {"loops", 'l', 1},
    {"fade", 'F', 1},
    {"from", LONG_ONLY_FROM, 1},
    {"to", LONG_ONLY_TO, 1},
    {"subsong", LONG_ONLY_SUBSONG, 1},
    {"shuffle", 'Z', 0},
    {"repeat", 'L', 0},
    {"mute", MUTE_LETTER, 1},
    {"solo", SOLO_LETTER, 1},
    {"stems", STEMS_LETTER, LONG_ARGUMENT_OPTIONAL},
    {"jobs", JOBS_LETTER, 1},
    {"meters", METERS_LETTER, 0},
    {nullptr, '\0', 0},
};
// clang-format on

namespace {

// The length of the option's name in word: up to '=' or the end.
size_t name_length(const char *word) {
    return std::strcspn(word + 2, "=");
}

} // namespace

int read_long_option(const long_option *table, int argc, char **argv, int &index,
                     long_option_match &match) {
    const char *word = argv[index];
    if (std::strcmp(word, "--") == 0)
        return LONG_OPTION_END;
    const char *name = word + 2;
    size_t length = name_length(word);
    const long_option *row = table;
    // A row matches only when its first length characters agree and its name ends there. So for
    // "--loop" the row "loops" is passed over and only a whole, case-sensitive name counts. "--=3"
    // has length 0 and so matches no non-empty name.
    while (row->name != nullptr &&
           (std::strncmp(row->name, name, length) != 0 || row->name[length] != '\0'))
        ++row;
    if (row->name == nullptr)
        return LONG_OPTION_UNKNOWN;
    // match.option is set before the argument checks, so LONG_OPTION_NO_ARGUMENT and
    // LONG_OPTION_NOT_TAKEN still tell which option failed.
    match.option = row;
    match.argument = nullptr;
    const char *equals = name[length] == '=' ? name + length + 1 : nullptr;
    if (!row->takes_argument)
        return equals == nullptr ? LONG_OPTION_FOUND : LONG_OPTION_NOT_TAKEN;
    if (equals != nullptr) {
        match.argument = equals;
        return LONG_OPTION_FOUND;
    }
    // An optional argument comes only after '='; the next word is left for the caller.
    if (row->takes_argument == LONG_ARGUMENT_OPTIONAL)
        return LONG_OPTION_FOUND;
    if (index + 1 >= argc)
        return LONG_OPTION_NO_ARGUMENT;
    match.argument = argv[++index];
    return LONG_OPTION_FOUND;
}

void report_long_option(int result, const char *word) {
    // Adds back the two dashes: "--colour=always" gives 6 + 2 = 8, so only "--colour" is printed.
    int length = static_cast<int>(name_length(word) + 2);
    switch (result) {
    case LONG_OPTION_UNKNOWN:
        log_error("unknown option %.*s\n", length, word);
        break;
    case LONG_OPTION_NO_ARGUMENT:
        log_error("option %.*s needs an argument\n", length, word);
        break;
    case LONG_OPTION_NOT_TAKEN:
        log_error("option %.*s takes no argument\n", length, word);
        break;
    default:
        break;
    }
}
