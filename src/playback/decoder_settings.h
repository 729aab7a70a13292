#pragma once
// What the decoder is told: the settings record turned into decoder settings. The
// decoder takes the output format (rate, channels, bits) and the loop count only when a
// module is loaded, so what each module was loaded with is remembered.

#include <cstdint>

#include "playback/decoder.h"

/// The format the loaded module renders in; set by every successful decode of a file.
extern decoder_format loaded_format;

/// The sample rate that reaches the decoder, the device and the elapsed-time arithmetic:
/// settings.sample_rate when it is one the program offers, else 44100. The record keeps
/// whatever a damaged settings file held.
int32_t effective_sample_rate();

/// The channel count that reaches the decoder, the device and the arithmetic: 1 or 2
/// from settings.channel_count, 2 for any other value.
int32_t effective_channel_count();

/// A rate that loads render at instead of the settings' one (an export whose format has
/// no such rate sets it for its own run); 0 for the settings' rate.
extern int32_t render_rate;

/// The format settings, render_rate, sample_bits (16 bits while unset) and loop_count
/// ask for.
decoder_format wanted_decoder_format();

/// Hands settings and sample_bits to the current decoder, every value inside the range
/// the program itself offers. The format applies to modules loaded from now on.
void push_decoder_settings();

/// The same with format in place of the one the settings ask for.
void push_decoder_settings(decoder_format format);
