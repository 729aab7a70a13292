#pragma once
// The questions whose answer is a typed line worth editing: the shell's prompt and the
// questions for a file name. At a terminal the line editor reads the answer; otherwise
// the console's plain reader does, after the prompt is written and flushed, and nothing
// else is written. The choice is made once, at the first question.

#include "console/line_completion.h"
#include "console/text.h"

/// Asks for a shell line. At a terminal Tab completes the command word from words and a
/// file name after it, and the up and down keys walk the line history. Returns a newly
/// allocated line without its newline (the caller frees it), or null when memory runs out;
/// an empty line when the input has ended (console_input_ended tells).
char *ask_command_line(const char *prompt, completion_words words);

/// Asks for a file name; at a terminal Tab completes it. Otherwise as ask_command_line.
char *ask_file_name(const char *prompt);

/// Asks a question whose answer is a word or a number: writes question to standard output,
/// flushes it and reads the answer line (read_console_line: an empty answer when the
/// input has ended). Null when memory ran out, not reported: whether the program can go
/// on is the caller's to say.
owned_text ask_answer(const char *question);

/// ask_answer for the questions the program cannot go on without: memory running out is
/// reported and ends the program (status 3).
owned_text ask_answer_or_exit(const char *question);
