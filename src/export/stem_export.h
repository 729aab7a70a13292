#pragma once
// Taking the song apart: one file per channel, or per instrument, each the song with
// everything else muted, rendered by workers in parallel, each on a module of its own.

#include <string>

#include "export/stem_kind.h"

struct export_format;

/// The name of stem number (from 1) of kind beside path: "-ch" or "-in" and the number in
/// digits digits put before the extension of path's last component ("song.flac" gives
/// "song-ch01.flac"), or at the end when it has none.
std::string stem_file_name(const char *path, int kind, int number, int digits);

/// Renders the loaded module, from start_order up to stop_order with the settings every
/// export takes, into one file of format per channel (kind STEMS_CHANNELS) or per
/// instrument, per sample where the module has none (STEMS_INSTRUMENTS), named by
/// stem_file_name with two digits, three past 99 stems. Every name is checked by the
/// export guards before anything renders. jobs workers (0: one per online processor)
/// render the stems at once, each from a module of its own built from the kept bytes; one
/// progress line counts them. A stem silent from start to end is not written: the
/// program names those skipped. Channels muted by the user stay muted in every stem.
/// Needs an engine that mutes channels (and instruments, for those stems); otherwise
/// refused with CHANNEL_MUTE_UNSUPPORTED. Returns 1 when every audible stem was written
/// (or the export was interrupted, exit_signal_number telling); 0 after a report.
int export_stems(const char *path, const export_format &format, int kind, int jobs);
