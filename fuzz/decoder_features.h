#pragma once
// libFuzzer learns only from instrumented code, and the decoders are system libraries
// without instrumentation: what they report about each input is fed back as extra
// features, so that inputs which make them parse or play differently are kept.

#include <cstdint>

/// Marks the feature (kind, value) as seen for the current input.
void feature(uint32_t kind, uint32_t value);

/// The bit length of value: coarse classes keep the corpus from growing for every small
/// difference.
inline uint32_t magnitude(uint64_t value) {
    return value == 0 ? 0 : 64 - static_cast<uint32_t>(__builtin_clzll(value));
}
