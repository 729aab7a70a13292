#include "console/line_editor.h"

#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <locale.h>
#include <string>
#include <unistd.h>
#include <vector>

#include <editline/readline.h>

#include "console/console_input.h"
#include "console/editor_config.h"
#include "console/fd_write.h"
#include "console/line_history.h"
#include "console/line_reader.h"
#include "console/terminal_mode.h"
#include "console/text.h"

namespace {

// The user's character set for libedit alone, so that typed UTF-8 names stay whole while
// the rest of the program keeps the C locale. Null when the environment names none.
locale_t editor_locale = nullptr;
completion_words current_words = nullptr;

// The user's configuration commands that libedit undoes at every answer (key bindings,
// editing modes), applied again after the program's own bindings before each answer.
std::vector<std::string> repeated_config;

// Keys that edit as a shell's do, where libedit's emacs map differs. The user's
// configuration, applied afterwards, still has the last word. The line is split as a
// shell splits words, so a backslash that libedit's key notation needs is written twice.
constexpr const char *KEY_BINDINGS[] = {
    // Ctrl-W: the word before the cursor; Ctrl-U: the line up to the cursor.
    "bind ^W ed-delete-prev-word",
    "bind ^U vi-kill-line-prev",
    // Home and End in the keypad's application mode.
    "bind \\\\eOH ed-move-to-beg",
    "bind \\\\eOF ed-move-to-end",
    nullptr,
};

// libedit's key reader: one character, decoded in the editor's locale, or -1 at the end
// of input or on an error. The keys come through the console's input buffer, the one
// reader of standard input, so that nothing a plain question read ahead (a pasted line,
// keys typed during playback) is lost to the editor; the wait there lets an exit signal
// end the program at once, with the terminal's modes restored. A byte sequence that is
// no character is dropped, as libedit's own reader drops it.
int read_key(FILE *) {
    mbstate_t state{};
    for (;;) {
        const char *bytes;
        if (console_input_bytes(&bytes) == 0)
            return -1;
        char byte = bytes[0];
        consume_console_input(1);
        wchar_t key = 0;
        size_t used = std::mbrtowc(&key, &byte, 1, &state);
        if (used == static_cast<size_t>(-2))
            continue; // more bytes of this character follow
        if (used == static_cast<size_t>(-1)) {
            state = mbstate_t{};
            continue;
        }
        return static_cast<int>(key);
    }
}

// Signals met while an answer is edited, recorded by their handler for the wait for the
// next key, which acts on them outside the handler (redraw_after_signals).
volatile std::sig_atomic_t stop_asked = 0;
volatile std::sig_atomic_t continued = 0;
volatile std::sig_atomic_t resized = 0;

constexpr int EDITING_SIGNALS[] = {SIGTSTP, SIGCONT, SIGWINCH};
struct sigaction actions_before[3];

void record_editing_signal(int signal_number) {
    if (signal_number == SIGTSTP)
        stop_asked = 1;
    else if (signal_number == SIGCONT)
        continued = 1;
    else
        resized = 1;
}

void apply_bindings() {
    for (const char *const *binding = KEY_BINDINGS; *binding != nullptr; ++binding)
        rl_parse_and_bind(*binding);
    for (const std::string &command : repeated_config)
        rl_parse_and_bind(command.c_str());
}

// The prompt and the answer so far, drawn afresh from the start of the cursor's row: after
// a stop the shell has moved on to a new line, and after a resize the old rows cannot be
// found again (some terminals rewrap them, others cut them), so the rows below are
// cleared and the whole line drawn at the new width.
void redraw_line() {
    std::fflush(stdout);
    constexpr char FROM_ROW_START[] = "\r\033[J";
    write_all(STDOUT_FILENO, FROM_ROW_START, sizeof FROM_ROW_START - 1);
    rl_forced_update_display();
}

// Ctrl-Z: the terminal gets back the modes the program found, then the program stops as
// SIGTSTP's default action stops it; the shell that resumes it sends SIGCONT.
void stop_editing() {
    rl_deprep_terminal();
    restore_terminal_mode();
    struct sigaction default_action {};
    default_action.sa_handler = SIG_DFL;
    sigemptyset(&default_action.sa_mask);
    struct sigaction mine;
    sigaction(SIGTSTP, &default_action, &mine);
    raise(SIGTSTP); // held back during the wait's checks: it arrives as it is let through
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    sigset_t held;
    sigprocmask(SIG_UNBLOCK, &stop, &held);
    sigprocmask(SIG_SETMASK, &held, nullptr);
    sigaction(SIGTSTP, &mine, nullptr);
    // The SIGCONT that resumed the program waits for the wait to let it through. When
    // none came (the system does not stop a process group that no shell watches any
    // more), the editor takes the terminal back at once.
    sigset_t pending;
    if (sigpending(&pending) != 0 || sigismember(&pending, SIGCONT) != 1)
        continued = 1;
}

// Runs before each wait for a key while an answer is edited.
void redraw_after_signals() {
    if (stop_asked) {
        stop_asked = 0;
        stop_editing();
    }
    if (!continued && !resized)
        return;
    // Put in the background (bg), the program must not touch the terminal: SIGTTOU would
    // stop it again. The SIGCONT of the fg that follows brings it back here.
    if (!terminal_in_foreground())
        return;
    if (continued) {
        // The shell set its own modes while the program was stopped.
        rl_deprep_terminal();
        rl_prep_terminal(1);
    }
    rl_resize_terminal();
    continued = 0;
    resized = 0;
    redraw_line();
}

// libedit would switch the terminal to its editing mode only at the first key it reads,
// after the prompt is out: a key typed at once would meet the terminal's own line
// editing, which turns a Ctrl-D into an invisible end-of-line mark. libedit has just set
// the keys of the terminal's own editing characters (^U, ^W, ^?...) to its defaults again,
// over the program's bindings and the user's, and may have missed a change of the window's
// size while no answer was edited.
int prepare_terminal() {
    apply_bindings();
    rl_resize_terminal();
    rl_prep_terminal(1);
    return 0;
}

// While an answer is edited, Ctrl-Z, fg and a resize reach the editor (stop_editing,
// redraw_after_signals); before and after, those signals keep the actions they had.
void catch_editing_signals() {
    stop_asked = 0;
    continued = 0;
    resized = 0;
    struct sigaction action {};
    action.sa_handler = record_editing_signal;
    sigemptyset(&action.sa_mask);
    sigset_t wake;
    sigemptyset(&wake);
    for (int i = 0; i < 3; ++i) {
        sigaction(EDITING_SIGNALS[i], &action, &actions_before[i]);
        sigaddset(&wake, EDITING_SIGNALS[i]);
    }
    set_console_wait_signals(&wake, redraw_after_signals);
}

void release_editing_signals() {
    set_console_wait_signals(nullptr, nullptr);
    for (int i = 0; i < 3; ++i)
        sigaction(EDITING_SIGNALS[i], &actions_before[i], nullptr);
}

char **complete(const char *text, int, int) {
    // Never fall back to libedit's own file names: they quote blanks with backslashes,
    // which the shell would take as part of the name.
    rl_attempted_completion_over = 1;
    return complete_answer(text, current_words);
}

// libedit's history is only a view of the line history, laid out afresh for each answer,
// so that the up key and the '!' forms always see the same lines. Blank lines are left
// out: recalling one would look like nothing happened.
void show_history(int walk_history) {
    clear_history();
    if (!walk_history)
        return;
    for (size_t age = history_count(); age-- > 0;) {
        const char *line = history_line(age);
        if (line[std::strspn(line, " \t")] != '\0')
            add_history(line);
    }
}

// Runs body with the editor's locale as this thread's.
template <typename Body> auto in_editor_locale(Body body) {
    locale_t previous = editor_locale != nullptr ? uselocale(editor_locale) : nullptr;
    auto result = body();
    if (previous != nullptr)
        uselocale(previous);
    return result;
}

} // namespace

int line_editor_start() {
    editor_locale = newlocale(LC_CTYPE_MASK, "", nullptr);
    rl_readline_name = "marrowtide";
    rl_getc_function = read_key;
    // The program's own handler and waits deal with signals; libedit's would send them
    // on to the whole process group.
    rl_catch_signals = 0;
    rl_attempted_completion_function = complete;
    rl_pre_input_hook = prepare_terminal;
    // The whole answer before the cursor goes to complete(), which finds its own words.
    rl_basic_word_break_characters = "";
    rl_completion_append_character = '\0';
    // libedit would read the configuration file itself, opening it twice and waiting on a
    // pipe there; an empty EDITRC keeps it from reading any.
    const char *named = std::getenv("EDITRC");
    std::string named_before = named != nullptr ? named : "";
    setenv("EDITRC", "", 1);
    int failed = in_editor_locale([] { return rl_initialize(); });
    if (named != nullptr)
        setenv("EDITRC", named_before.c_str(), 1);
    else
        unsetenv("EDITRC");
    if (failed != 0)
        return 0;
    // A command such as "edit on" switches the terminal to the editing mode at once: the
    // modes the program found come back when the configuration is applied.
    int saved = save_terminal_modes();
    std::vector<std::string> config = read_editor_config();
    for (const std::string &command : config) {
        if (editor_config_repeats(command))
            repeated_config.push_back(command);
    }
    for (const char *const *binding = KEY_BINDINGS; *binding != nullptr; ++binding)
        rl_parse_and_bind(*binding);
    for (const std::string &command : config)
        rl_parse_and_bind(command.c_str());
    if (saved) {
        restore_terminal_mode();
        forget_terminal_modes();
    }
    return 1;
}

char *line_editor_read(const char *prompt, completion_words words, int walk_history) {
    current_words = words;
    show_history(walk_history);
    begin_console_answer();
    std::fflush(stdout);
    // libedit puts the terminal's modes back when the answer is in; until then every
    // exit does.
    int saved = save_terminal_modes();
    catch_editing_signals();
    char *line = in_editor_locale([prompt] { return readline(prompt); });
    release_editing_signals();
    if (saved)
        forget_terminal_modes();
    if (line == nullptr) {
        // Ctrl-D on an empty line, or the terminal's end: the empty answer.
        end_console_answer();
        return copy_string("");
    }
    if (std::strlen(line) > LINE_LIMIT) {
        std::free(line);
        return refuse_long_answer(prompt);
    }
    return line;
}
