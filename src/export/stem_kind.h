#pragma once
// What an export is taken apart into.

enum stem_kind : int {
    STEMS_NONE = 0,        ///< one file of the whole song
    STEMS_CHANNELS = 1,    ///< a file per channel, the others muted
    STEMS_INSTRUMENTS = 2, ///< a file per instrument (per sample without instruments)
};
