#pragma once
// The user's own configuration of the line editor: libedit's commands in $EDITRC, or else
// ~/.editrc, read by the program itself so that it is read once and never blocks.

#include <string>
#include <vector>

/// The commands of the configuration file, in order, without blank lines, '#' comments
/// and the blanks that start a line. Read only when the file is a regular one, opened
/// without waiting (a pipe there must not hang the start); none when it is missing or
/// unreadable, when $EDITRC is empty, or when it is unset and HOME is unset or empty.
std::vector<std::string> read_editor_config();

/// 1 when command changes what libedit sets afresh for every answer: a key binding or the
/// terminal's editing modes ("bind" and "setty", other than the forms that only list),
/// which the editor therefore applies again before each answer; else 0.
int editor_config_repeats(const std::string &command);
