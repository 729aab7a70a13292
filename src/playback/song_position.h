#pragma once
// Where in a module playback and exports begin and end beyond order positions: the
// chosen subsong and the time range (--from, --to), applied to the loaded module through
// the decoder's optional capabilities.

#include <cstdint>

#include "playback/decoder.h"

/// Makes module, just built by the current engine, render the chosen subsong from its
/// start; nothing when none was chosen or the engine has no subsongs. Returns 1 when the
/// module renders the subsong asked for (or the first, where none was chosen).
int select_chosen_subsong(decoder_module *module);

/// 1 when the loaded module can render the chosen subsong; else reports why ("subsongs
/// need the openmpt engine (-E openmpt)", or the count the song has) and returns 0.
int chosen_subsong_fits();

/// Puts the loaded module at order, or at its chosen subsong's start for order 0.
void seek_song_start(int order);

/// Puts the loaded module at milliseconds from the start of its song (subsong). Returns
/// 1; 0 when the engine cannot seek in time (nothing moved).
int seek_song_time(int64_t milliseconds);

/// Puts module, a copy rendered beside the loaded one, where an export of the loaded one
/// starts: at order (its chosen subsong's start for 0), then at the time range's start.
void seek_copy_start(decoder_module *module, int order);

/// Arms the time range for the next playback: it starts at range_from_ms and plays up to
/// range_to_ms. The shell's playbacks later start where the module stands.
void arm_playback_range();

/// Called as playback starts, the device open: applies an armed range's start once.
void playback_range_starts();

/// Of the size bytes just rendered for playback (frame_bytes a frame), how many still lie
/// within an armed range; all of them without one. 0 once the range's end is reached.
int playback_range_take(int size, int frame_bytes);
