#pragma once
// Several module files, or directories of them, named on the command line: the songs they
// stand for, and the start-up's work on them (describe each, or play them in turn).

#include <vector>

#include "console/exit_status.h"
#include "library/song_list.h"

/// The module words of the command line in order (borrowed), read by read_command_line.
extern std::vector<const char *> module_words;

/// 1 when the module words stand for a list rather than one file: several words, or a
/// directory; else 0.
int module_words_are_list();

/// Reports through log_error that the job of option letter takes one module file, pointing
/// to GNU parallel for many.
void report_job_needs_one_file(char letter);

/// The songs the module words stand for, in order: each file as named, each directory as
/// list_module_files gives it (one that cannot be read is reported and stands for none).
std::vector<song_entry> songs_of_module_words();

/// -j on a list: one description line per song that loads, in order. A file that does not
/// load is reported (the unrecognised files of a directory are passed over in silence).
/// Returns STATUS_NOT_LOADED when any failed, STATUS_FAILED when a write failed, else
/// STATUS_OK.
exit_status describe_module_list();

/// -i on a list: loads the first song that loads, with its table. Failures are reported.
void open_first_song();

/// Plays the list as the command line asked (quiet, shuffle, repeat) and releases the
/// module. STATUS_NOT_LOADED (reported) when no song loaded, else STATUS_OK.
exit_status play_module_list();
