#pragma once
// The command line: help request, options, usage text and version lines.

#include "console/version.h"
#include "export/export_kind.h"

/// What the command line asked for; the texts are the command-line words themselves.
struct startup_choices {
    int show_status = 1;
    int want_shell = 0;
    int want_save = 0;
    const char *output_path = nullptr;
    int export_kind = EXPORT_UNKNOWN;
    int aiff_bits = 16;
    const char *message_file = nullptr;
    const char *sample_names_file = nullptr;
    const char *instrument_names_file = nullptr;
    int describe_module = 0; ///< -j: the module's description as JSON, and nothing else
    int shuffle = 0;         ///< -Z, --shuffle: several songs in a random order
    int repeat = 0;          ///< -L, --repeat: the songs again from the first, until stopped
};

extern startup_choices startup;

/// Results of read_command_line.
enum command_line_result {
    COMMAND_LINE_DONE = 0,
    COMMAND_LINE_VERSION = 1, ///< -V or --version: the version lines, status 0
    COMMAND_LINE_HELP = 2,    ///< --help among other words: the usage text, status 0
    COMMAND_LINE_REFUSED = 3, ///< reported already: status 2
};

/// 1 when the words are exactly one "--help" or "-h", else 0.
int is_help_request(int argc, char **argv);

/// Reads argv[1..argc-1] into settings, the loaded-module state, driver_name and
/// startup. Words beginning with "--" are long options (long_option_table); "--" alone
/// ends the options, every later word naming the module. Returns COMMAND_LINE_VERSION or
/// COMMAND_LINE_HELP as soon as such an option is read (later words unread),
/// COMMAND_LINE_REFUSED after reporting an unknown or malformed long option, a batch
/// option (-o, -m, -s, -I, -j) without a module file and without -i, one of -o, -m, -s,
/// -I with several module files or a directory (and without -i), a number that is no
/// whole number in its range (-l, -a, -z) or a -z that is not after -a; else
/// COMMAND_LINE_DONE. Every module word is kept in module_words, the last one also in
/// module_path. The words are borrowed, never copied.
int read_command_line(int argc, char **argv);

/// Writes the usage text for program_name to standard error.
void print_usage(const char *program_name);
