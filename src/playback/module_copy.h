#pragma once
// A module rendered beside the loaded one, as each stem is: its own decoder module from
// the loaded one's bytes, read by one thread alone. Every function takes a module that
// copy_loaded_module built and touches nothing else, so threads may each use their own.

#include <cstdint>

#include "playback/decoder.h"

/// Gives module the loaded module's master volume (the settings') and puts it where an
/// export of the loaded one starts: at order or the chosen subsong's start, then at the
/// time range's start.
void module_copy_start(decoder_module *module, int order);

/// Mutes every channel of module but channel (from 0), besides those muted already.
void module_copy_solo_channel(decoder_module *module, int channel);

/// Mutes every instrument of module but instrument (from 0) of count, and with it every
/// voice it does not play. Returns 1, or 0 when the engine cannot mute instruments.
int module_copy_solo_instrument(decoder_module *module, int instrument, int count);

/// As module_read, module_current_order and module_length_ms for module.
int module_copy_read(decoder_module *module, void *buffer, int size);
int module_copy_order(decoder_module *module);
int32_t module_copy_length_ms(decoder_module *module);

/// Releases module.
void module_copy_release(decoder_module *module);
