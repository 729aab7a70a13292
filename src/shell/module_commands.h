#pragma once
// The shell's actions that open a module.

/// The action of open and load: releases the current module and loads a copy of
/// argument, then prints the information table. A null or empty argument prints the
/// usage and changes nothing. A file the decoder refuses is reported, "\"<argument>\": not
/// a module the decoder can read"; after any failure no module is loaded.
void open_command(const char *argument);
