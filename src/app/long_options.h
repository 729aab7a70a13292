#pragma once
// GNU-style long options ("--name", "--name=value", "--name value"): one table, read in
// one place. A long option stands for a single-letter option and takes its action.

/// One row of a long option table; a row whose name is null ends the table.
struct long_option {
    const char *name;   ///< without the leading "--"; compared whole and case-sensitively
    char short_letter;  ///< the single-letter option whose action it takes
    int takes_argument; ///< 1: its argument follows '=' or is the next word
};

/// The letters of the options that have no single-letter form: below ' ', so that no
/// word after one '-' names them.
inline constexpr char LONG_ONLY_FROM = '\x01';
inline constexpr char LONG_ONLY_TO = '\x02';
inline constexpr char LONG_ONLY_SUBSONG = '\x03';
/// takes_argument of an option whose argument may follow '=' and is otherwise none.
inline constexpr int LONG_ARGUMENT_OPTIONAL = 2;

/// The program's long options.
extern const long_option long_option_table[];

/// Results of read_long_option.
enum long_option_result {
    LONG_OPTION_FOUND = 0,       ///< match.option and match.argument are set
    LONG_OPTION_END = 1,         ///< the word "--": every later word is a module file
    LONG_OPTION_UNKNOWN = 2,     ///< no row has the name
    LONG_OPTION_NO_ARGUMENT = 3, ///< the option needs an argument and there is none
    LONG_OPTION_NOT_TAKEN = 4,   ///< "--name=value" for an option that takes none
};

struct long_option_match {
    const long_option *option = nullptr;
    const char *argument = nullptr; ///< borrowed from the word or the next word; null for none
};

/// Reads argv[index], a word beginning with "--", against table. An option that takes an
/// argument without '=' takes the next word, whatever it looks like, and index is moved
/// onto it. Returns a long_option_result.
int read_long_option(const long_option *table, int argc, char **argv, int &index,
                     long_option_match &match);

/// Reports a result other than LONG_OPTION_FOUND and LONG_OPTION_END for word through
/// log_error, naming the option as the user wrote it (without any "=value").
void report_long_option(int result, const char *word);
