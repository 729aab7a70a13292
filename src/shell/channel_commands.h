#pragma once
// The shell's commands for channels: muting, solo and the meters. Each takes the argument
// text of the line or null. On an engine without channel muting each refuses with
// CHANNEL_MUTE_UNSUPPORTED on standard error, and changes nothing.

/// mute <list>: mutes the channels listed besides those muted already, then prints
/// "muted: <list>\n" naming every muted channel ("none" for none). A list that is none, or
/// names a channel past the module's, is refused on standard error.
void cmd_mute(const char *argument);

/// solo <list>: mutes every channel but those listed, then prints as mute does.
void cmd_solo(const char *argument);

/// unmute [<list>]: unmutes the channels listed, or every one, then prints as mute does.
void cmd_unmute(const char *argument);

/// meters [on|off]: without a word prints "meters: on\n" or "meters: off\n"; on and off
/// turn the meters below the status line on and off; any other word prints
/// "usage: meters [on|off]\n" to standard error.
void cmd_meters(const char *argument);

/// After the engine changed: on one without channel muting, muted channels and the meters
/// are given up with a warning, as they would not be heard or seen.
void channels_after_engine_switch();
