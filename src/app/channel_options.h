#pragma once
// The command line's options for channels: --mute, --solo, --stems, --jobs and --meters.
// Their lists are read as the words come; whether they fit the module is judged once it
// is loaded.

#include "export/stem_kind.h"

/// The letters the long options stand for: no single-letter option has them.
inline constexpr char MUTE_LETTER = '\x11';
inline constexpr char SOLO_LETTER = '\x12';
inline constexpr char STEMS_LETTER = '\x13';
inline constexpr char JOBS_LETTER = '\x14';
inline constexpr char METERS_LETTER = '\x15';

/// What the command line asked of the channels.
struct channel_choices {
    int stems = STEMS_NONE;
    int jobs = 0;       ///< --jobs: stem workers; 0 for one per online processor
    int highest = 0;    ///< the highest channel a list named, from 1; 0 for none
    bool asked = false; ///< some option here needs an engine with channel muting
};

extern channel_choices channel_options;

/// Forgets every choice above, before the command line is read.
void channel_options_reset();

/// The handlers of the options, taking the option's argument word (null for none). Each
/// returns 1, or 0 after reporting a refused argument.
int option_mute_list(const char *argument);
int option_solo_list(const char *argument);
int option_stems_kind(const char *argument);
int option_stem_jobs(const char *argument);
int option_meters_on(const char *argument);

/// Once every word is read: 0 after reporting that the engine chosen cannot mute channels
/// while an option here needs it, or that --stems has no -o file (output_path null); else 1.
int channel_options_check(const char *output_path);

/// Once the module is loaded: 0 after reporting a list naming a channel past its channels;
/// else 1.
int channel_options_fit();
