#pragma once
// Which subsong of a module playback and exports render: session state, never stored.

#include <cstdint>

/// The subsong chosen, from 1; 0 when none was chosen, and the module's first plays.
extern int32_t chosen_subsong;

/// The highest subsong number taken: far more than any module holds.
inline constexpr int32_t MAX_SUBSONG = 65535;

/// What the user is told when an engine without subsongs is asked for one but the first.
inline constexpr const char *SUBSONGS_NEED_OPENMPT =
    "subsongs need the openmpt engine (-E openmpt)";

/// Reads all of text as a subsong number from 1 to MAX_SUBSONG. Returns 1 with number
/// set, or 0 with it unchanged.
int parse_subsong_number(const char *text, int32_t &number);
