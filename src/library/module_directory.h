#pragma once
// The module files a directory holds, for a directory named where module files are.

#include <vector>

#include "library/song_list.h"

/// Appends the files of directory that may be modules to songs, sorted by name (byte
/// order): regular files (symbolic links followed) that are not empty, whose names do not
/// begin with '.'; subdirectories are not entered. A file the header probe recognises
/// gets report_refusal 1; any other is tried by the decoder when its turn comes and
/// skipped in silence if refused. Returns 1; 0 with errno set when the directory cannot
/// be read (songs unchanged).
int list_module_files(const char *directory, std::vector<song_entry> &songs);
