#pragma once
// The shell's actions that open a module and show it playing.

/// The action of open and load: releases the current module and loads a copy of
/// argument, then prints the information table. A null or empty argument prints the
/// usage and changes nothing. A file the decoder refuses is reported, "\"<argument>\": not
/// a module the decoder can read"; after any failure no module is loaded.
void open_command(const char *argument);

/// The action of display: argument "<X>-<Y>" (or null or empty for every channel) chooses
/// the channels, then the pattern view plays.
void cmd_display(const char *argument);
