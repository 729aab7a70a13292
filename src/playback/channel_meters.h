#pragma once
// The line of channel meters below the status line while a module plays at a terminal:
// one cell per channel from the engine's level of it, a blank for silence and '·' for a
// muted channel, wrapped to the terminal's width.

#include <string>

/// 1 when the meters are drawn with each status line; off at start, never saved.
extern int channel_meters_on;

/// The cells of the loaded module's channels as UTF-8 text, width cells a line (at least
/// 1), lines joined by '\n': a bar from "▁" up to "█" for a channel's level (0..1, a
/// blank below -48 dB), '·' for a muted one. Needs a loaded module whose engine has
/// meters.
std::string channel_meter_text(unsigned int width);

/// The bar for level (0 silent, 1 full scale): " " below -48 dB, then "▁" to "█" in steps
/// of 6 dB.
const char *channel_meter_bar(float level);

/// Draws the meters below the status line just printed (which ended in '\r'), then puts
/// the cursor back at its start, when channel_meters_on is set, standard output is a
/// terminal and the engine has meters; else nothing.
void channel_meters_draw();

/// Clears what channel_meters_draw left below the status line, the cursor back at its
/// start, before playback pauses or ends; nothing when none were drawn.
void channel_meters_end();
