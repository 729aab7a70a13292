/*
 * Keeps the user's muted channels in one file-wide bitset that no module owns, turns comma lists
 * such as "1,3,5-8" into sets and back, and pushes the set into a module through the engine's
 * mute_channel hook. Each change to the set goes straight through apply_to_loaded, so a loaded
 * module hears it at once, while channel_mute_apply also serves a module just built. Parsing
 * reports the highest channel named so channel_list_fits can check it against the loaded module.
 * Bits count channels from 0; lists and messages count them from 1.
 */
#include "playback/channel_mute.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console/log.h"
#include "playback/module_facts.h"
#include "playback/module_state.h"

namespace {

// Bit n is channel n + 1; it starts empty and only the functions below change it.
channel_set muted;

// One item: a number, or two joined by '-'. Moves text past it.
int read_number(const char *&text, long &value) {
    while (*text == ' ')
        ++text;
    // Checking for a digit before strtol rejects a sign, so "-2" is malformed rather than a
    // negative number.
    if (*text < '0' || *text > '9')
        return CHANNEL_LIST_MALFORMED;
    char *end = nullptr;
    value = std::strtol(text, &end, 10);
    text = end;
    while (*text == ' ')
        ++text;
    // Zero is reported only after the trailing blanks are skipped, so text stays past the whole
    // item.
    if (value == 0)
        return CHANNEL_LIST_ZERO;
    // An overflowing number comes back from strtol as LONG_MAX and so counts as too high.
    return value > CHANNEL_LIMIT ? CHANNEL_LIST_TOO_HIGH : CHANNEL_LIST_OK;
}

// The command line names the module before it is loaded: then there is nothing to apply.
void apply_to_loaded() {
    if (module_path != nullptr && loaded_module != nullptr)
        channel_mute_apply(loaded_module, module_channel_count());
}

} // namespace

int channel_list_parse(const char *text, channel_set &channels, int &highest) {
    // Cleared first, so a set left from an earlier failed parse never leaks into this result.
    channels.reset();
    highest = 0;
    for (;;) {
        long first = 0;
        long last = 0;
        if (int result = read_number(text, first); result != CHANNEL_LIST_OK)
            return result;
        last = first;
        if (*text == '-') {
            ++text;
            if (int result = read_number(text, last); result != CHANNEL_LIST_OK)
                return result;
            // A backwards range shares the zero result: "5-3" reads first 5, last 3 and stops
            // here.
            if (last < first)
                return CHANNEL_LIST_ZERO;
        }
        // Overlapping items just set the same bits again: " 2 , 2-3 " gives channels 2 and 3.
        for (long channel = first; channel <= last; ++channel)
            channels.set(static_cast<size_t>(channel - 1));
        highest = std::max(highest, static_cast<int>(last));
        if (*text == '\0')
            return CHANNEL_LIST_OK;
        // After an item only the end or a comma may follow; "1," then fails in read_number on the
        // terminating null.
        if (*text != ',')
            return CHANNEL_LIST_MALFORMED;
        ++text;
    }
}

std::string channel_list_problem(int result, const char *text) {
    std::string quoted = std::string("\"") + text + "\"";
    switch (result) {
    case CHANNEL_LIST_ZERO:
        return quoted + " is no list of channels: they count from 1 and ranges run upwards";
    case CHANNEL_LIST_TOO_HIGH:
        return quoted + " names a channel past " + std::to_string(CHANNEL_LIMIT);
    default:
        return quoted + " is no list of channels, as 1,3,5-8";
    }
}

int channel_mute_supported() {
    return current_decoder->mute_channel != nullptr ? 1 : 0;
}

void channel_mute_add(const channel_set &channels) {
    muted |= channels;
    apply_to_loaded();
}

void channel_solo(const channel_set &channels) {
    // Also mutes every channel past the module's count, but channel_mute_apply only passes those
    // below it on.
    muted = ~channels;
    apply_to_loaded();
}

void channel_unmute(const channel_set &channels) {
    muted &= ~channels;
    apply_to_loaded();
}

void channel_unmute_all() {
    muted.reset();
    apply_to_loaded();
}

void channel_toggle(int channel) {
    // A channel outside 0..255 is ignored rather than flipped.
    if (channel < 0 || channel >= CHANNEL_LIMIT)
        return;
    muted.flip(static_cast<size_t>(channel));
    apply_to_loaded();
}

int channel_is_muted(int channel) {
    return channel >= 0 && channel < CHANNEL_LIMIT && muted.test(static_cast<size_t>(channel)) ? 1
                                                                                               : 0;
}

int channel_any_muted(unsigned int channels) {
    for (unsigned int channel = 0; channel < channels && channel < CHANNEL_LIMIT; ++channel)
        if (muted.test(channel))
            return 1;
    return 0;
}

const channel_set &channel_muted_set() {
    return muted;
}

std::string channel_list_text(const channel_set &channels, unsigned int count) {
    std::string text;
    unsigned int limit = std::min(count, static_cast<unsigned int>(CHANNEL_LIMIT));
    for (unsigned int first = 0; first < limit; ++first) {
        if (!channels.test(first))
            continue;
        unsigned int last = first;
        // Extends the run while the next bit is set: bits 4 to 7 give "5-8", and first = last lets
        // the loop resume after the run.
        while (last + 1 < limit && channels.test(last + 1))
            ++last;
        if (!text.empty())
            text += ',';
        text += std::to_string(first + 1);
        if (last > first)
            text += '-' + std::to_string(last + 1);
        first = last;
    }
    return text.empty() ? "none" : text;
}

int channel_list_fits(int highest) {
    unsigned int count = module_channel_count();
    // A highest of 0 always fits.
    if (highest <= static_cast<int>(count))
        return 1;
    log_error("the module has %u channels: there is no channel %d\n", count, highest);
    return 0;
}

void channel_mute_apply(decoder_module *module, unsigned int channels) {
    if (!channel_mute_supported())
        return;
    unsigned int count = std::min(channels, static_cast<unsigned int>(CHANNEL_LIMIT));
    // Every channel below count is set explicitly, muted or not, so whatever muting the module
    // held before is overwritten.
    for (unsigned int channel = 0; channel < count; ++channel)
        current_decoder->mute_channel(module, static_cast<int>(channel),
                                      muted.test(channel) ? 1 : 0);
}
