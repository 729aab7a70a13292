#pragma once
// How a song is rendered beyond the settings record: the loop count and the fade at the
// end of an export. They last for the session and are never stored in the settings file.

#include <cstdint>

/// How many more times a song that jumps back is followed: 0 plays it once, a negative
/// count for ever. Read by the decoder at every load.
extern int32_t loop_count;

/// The most times a loop is followed: a million loops of the shortest song outlast any
/// file, while a count beyond 32 bits would wrap to something nobody asked for.
inline constexpr int32_t MAX_LOOP_COUNT = 1000000;

/// What a loop count may be, for the messages that refuse one.
inline constexpr const char *LOOP_COUNT_RANGE = "a whole number from -1 (for ever) to 1000000";

/// Reads all of text as a loop count from -1 to MAX_LOOP_COUNT into count. Returns 1, or 0
/// with count unchanged.
int parse_loop_count(const char *text, int32_t &count);

/// Seconds at the end of every export that fade to silence; 0 for no fade. Always within
/// 0..MAX_FADE_SECONDS.
extern double fade_seconds;

/// The longest fade: the export keeps this much audio in memory.
inline constexpr double MAX_FADE_SECONDS = 60;

/// Stores seconds in fade_seconds: a negative value (or not a number) gives 0, one above
/// MAX_FADE_SECONDS gives MAX_FADE_SECONDS.
void set_fade_seconds(double seconds);

/// Reads text as a decimal number of seconds (a fraction allowed) into seconds. Returns 1
/// when the whole text, leading and trailing blanks aside, is a number that is not
/// negative; else 0 and seconds is unchanged.
int parse_fade_seconds(const char *text, double &seconds);
