#pragma once
// libopenmpt as an independent judge of the program's renders with its engine: a module of
// its own, loaded from the file's bytes with the library's API alone and read to the end.

#include <cstdint>
#include <string>

/// The settings a reference render uses, as the library takes them.
struct openmpt_reference_settings {
    int bits = 16; ///< 16: the library's int16 read; 32: its float read, scaled to int32
    int rate = 44100;
    int channels = 2;
    int repeat_count = 0;
    int filter_length = 4;
    int gain_millibel = 0;
    int start_order = -1; ///< sought to before the first read when not negative
    /// Channels (bit n: channel n from 0) and instruments muted through the library's
    /// interactive interface before the first read.
    uint64_t muted_channels = 0;
    uint64_t muted_instruments = 0;
};

/// Every sample of the module in bytes as native-endian integers; empty when the library
/// refuses the bytes.
std::string openmpt_reference_render(const std::string &bytes,
                                     const openmpt_reference_settings &wanted);
