/*
 * Routes each question to the line editor or to the plain console reader. The choice is made on
 * the first question and kept for the rest of the run. ask_command_line and ask_file_name go
 * through ask, which uses the editor when it started. ask_answer always writes and flushes its
 * question, then uses the plain reader. ask_answer_or_exit ends the program when that read runs
 * out of memory.
 */
#include "console/console_question.h"

#include <cstdio>
#include <unistd.h>

#include "console/console_input.h"
#include "console/line_editor.h"
#include "console/line_reader.h"
#include "console/program_exit.h"

namespace {

enum class line_source { undecided, plain, editor };

line_source source = line_source::undecided;

// The editor needs both ends at the terminal: its redrawing would otherwise land in a
// file or a pipe.
bool at_terminal() {
    // When line_editor_start fails, every later question uses the plain reader.
    if (source == line_source::undecided) {
        bool terminal = console_is_terminal() && isatty(STDOUT_FILENO);
        source = terminal && line_editor_start() ? line_source::editor : line_source::plain;
    }
    return source == line_source::editor;
}

char *ask(const char *prompt, completion_words words, int walk_history) {
    if (at_terminal())
        return line_editor_read(prompt, words, walk_history);
    std::fputs(prompt, stdout);
    std::fflush(stdout);
    return read_console_line(prompt);
}

} // namespace

char *ask_command_line(const char *prompt, completion_words words) {
    return ask(prompt, words, 1);
}

char *ask_file_name(const char *prompt) {
    return ask(prompt, nullptr, 0);
}

owned_text ask_answer(const char *question) {
    std::fputs(question, stdout);
    std::fflush(stdout);
    return owned_text(read_console_line(question));
}

owned_text ask_answer_or_exit(const char *question) {
    owned_text answer = ask_answer(question);
    if (!answer)
        exit_out_of_memory();
    return answer;
}
