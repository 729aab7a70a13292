#pragma once
// The shell's commands that move in the song by time and choose a subsong. Each takes the
// argument text of the line or null (an empty text counts as none); both need a module.

/// goto with a time (looks_like_time): puts the loaded module at that time of its song.
/// A text that is no time, or a time past the song's end, is told and nothing moves.
void goto_time(const char *argument);

/// subsong [<N>]: without N prints "subsong: <N> of <count>"; with N (from 1) makes it the
/// one playback and exports render, the loaded module put at its start. A subsong the
/// engine or the song does not have is refused with the reason.
void cmd_subsong(const char *argument);
