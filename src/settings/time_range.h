#pragma once
// The part of a song that playback and exports cover, in time: from one moment to
// another, as the command line asks (--from, --to). Session state, never stored.

#include <cstdint>

/// Milliseconds from the song's start where playback and exports begin; -1: no time
/// asked, so they begin where the order positions say.
extern int64_t range_from_ms;

/// Milliseconds from the song's start where they end; -1: at the song's end.
extern int64_t range_to_ms;

/// The longest time a position may name: a day, far past any song, and small enough that
/// a frame count at any rate fits 64 bits.
inline constexpr int64_t MAX_TIME_MS = 24LL * 3600 * 1000;

/// What a time may look like, for the messages that refuse one.
inline constexpr const char *TIME_FORMS = "seconds (90, 90.5) or minutes and seconds (1:30, "
                                          "1:30.250)";

/// Reads all of text as a time: seconds ("90", "90.5") or minutes and seconds ("1:30",
/// "1:30.250"; also hours, "1:02:03"), the seconds after a colon below 60, a fraction
/// rounded to the millisecond, at most MAX_TIME_MS. Returns 1 with milliseconds set, or 0
/// with it unchanged.
int parse_time_position(const char *text, int64_t &milliseconds);

/// 1 when text is written as a time rather than an order number: it holds a colon or a
/// decimal point.
int looks_like_time(const char *text);

/// The frames of a time at rate Hz: milliseconds × rate / 1000, rounded down.
uint64_t time_to_frames(int64_t milliseconds, int32_t rate);

/// The frames the range holds at rate (from range_from_ms, or 0, to range_to_ms); 0 when
/// no end is set.
uint64_t range_frame_count(int32_t rate);

/// 1 when --from or --to was given.
int time_range_set();

/// A time as text, held by value so that a message can show several.
struct time_text {
    char text[32];
};

/// The time in the form the user writes it, "M:SS.mmm" (minutes may exceed 59).
time_text time_position_text(int64_t milliseconds);
