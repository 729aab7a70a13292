#pragma once
// The libopenmpt engine: the accurate decoder the user may choose, and the only place
// that calls libopenmpt.

#include <cstdint>

#include <libopenmpt/libopenmpt.h>

#include "playback/decoder.h"

/// libopenmpt's operations (not named openmpt_*: that prefix is the library's own, so a
/// search for it finds every call of the library). Each module keeps its own format and mixer
/// settings: a load takes those configured last, and configure's resampling reaches loaded modules
/// too.
extern const decoder_ops decoder_openmpt;

/// The libopenmpt module behind module, which this engine built: for tests and tools
/// that judge the engine by the library itself.
openmpt_module *openmpt_handle(decoder_module *module);

/// The library's master gain in millibel for volume (1..768, 128 the library's own level;
/// 0 counts as 1), and its interpolation filter taps for resampling (0..3).
int32_t openmpt_gain_millibel(unsigned int volume);
int32_t openmpt_filter_length(int32_t resampling);

/// A float sample (full scale at magnitude 1) as a 32-bit integer sample, rounded and
/// kept inside the integer range.
int32_t openmpt_float_to_int32(float sample);

/// The library and its version, as "libopenmpt 0.6.9".
const char *openmpt_version_text();
