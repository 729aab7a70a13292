#pragma once
// Which channels of the loaded module are muted: the user's choice, kept apart from any
// one decoder module so that it outlives every rebuild (an export's restart, an engine
// switch, the next module) and is applied to each module as it is built. Not saved.

#include <bitset>
#include <cstddef>
#include <string>

#include "playback/decoder.h"

/// The most channels a module has in any format the engines read.
inline constexpr int CHANNEL_LIMIT = 256;

/// A set of channels, bit n for channel n + 1 as the pattern view counts them.
using channel_set = std::bitset<CHANNEL_LIMIT>;

/// Results of channel_list_parse.
enum channel_list_result {
    CHANNEL_LIST_OK = 0,
    CHANNEL_LIST_MALFORMED = 1, ///< not numbers and ranges joined by commas
    CHANNEL_LIST_ZERO = 2,      ///< a channel 0 or a range running backwards
    CHANNEL_LIST_TOO_HIGH = 3,  ///< a number past CHANNEL_LIMIT
};

/// Reads text, numbers from 1 and ranges "a-b" joined by commas ("1,3,5-8"; blanks around
/// the items allowed), into channels; highest is set to the largest number named. Returns a
/// channel_list_result; channels is only meaningful with CHANNEL_LIST_OK.
int channel_list_parse(const char *text, channel_set &channels, int &highest);

/// The message for a result of channel_list_parse other than CHANNEL_LIST_OK, naming text.
std::string channel_list_problem(int result, const char *text);

/// 1 when the current engine can mute channels, else 0.
int channel_mute_supported();

/// The text refusing muting, solo, stems and meters on an engine without channel muting.
inline constexpr const char *CHANNEL_MUTE_UNSUPPORTED =
    "channel muting needs the openmpt engine (-E openmpt)";

/// Mutes channels besides those muted already.
void channel_mute_add(const channel_set &channels);
/// Mutes every channel but channels.
void channel_solo(const channel_set &channels);
/// Unmutes channels; channel_unmute_all unmutes every one.
void channel_unmute(const channel_set &channels);
void channel_unmute_all();
/// Mutes channel (from 0) when it plays, else unmutes it.
void channel_toggle(int channel);
/// 1 when channel (from 0) is muted, else 0.
int channel_is_muted(int channel);
/// 1 when some channel below channels (from 0) is muted, else 0.
int channel_any_muted(unsigned int channels);
/// The muted channels.
const channel_set &channel_muted_set();

/// The channels of channels below count (from 0) as a list channel_list_parse reads,
/// numbered from 1 with runs as ranges ("1,3,5-8"); "none" when there are none.
std::string channel_list_text(const channel_set &channels, unsigned int count);

/// Reports through log_error, and returns 0, when highest (a channel from 1) is past the
/// loaded module's channels; else returns 1.
int channel_list_fits(int highest);

/// Gives module, of the current engine with channels channels, the muting chosen: every
/// channel below channels muted or not as chosen. Nothing happens on an engine without
/// channel muting. Each change above is applied to the loaded module at once.
void channel_mute_apply(decoder_module *module, unsigned int channels);
