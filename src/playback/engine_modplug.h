#pragma once
// The libmodplug engine: the program's default decoder, and the only place that calls
// libmodplug.

#include <libmodplug/modplug.h>

#include "playback/decoder.h"

/// libmodplug's operations. Its output format and mixer are one for all its modules;
/// it seeks by order only, knows no subsongs and mutes nothing.
extern const decoder_ops modplug_decoder;

/// The libmodplug module behind module, which this engine built: for tests and tools
/// that judge the engine by the library itself.
ModPlugFile *modplug_file(decoder_module *module);
