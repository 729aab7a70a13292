/*
 * Hashes each (kind, value) pair into one of 16384 byte counters that libFuzzer reads as extra
 * coverage, setting it to 1.
 */
#include "decoder_features.h"

#include <cstddef>

namespace {

constexpr size_t FEATURE_COUNT = 1 << 14;
__attribute__((used, section("__libfuzzer_extra_counters")))
uint8_t decoder_features[FEATURE_COUNT];

} // namespace

void feature(uint32_t kind, uint32_t value) {
    uint32_t hash = kind * 0x9E3779B1u ^ value;
    hash ^= hash >> 15;
    hash *= 0x85EBCA77u;
    hash ^= hash >> 13;
    decoder_features[hash % FEATURE_COUNT] = 1;
}
