/*
 * Handles the channel options as the command line's words arrive. Each list is parsed, reported if
 * refused, and handed straight to the mute code. channel_options keeps the stems kind, the worker
 * count, the highest channel named and whether an engine with muting is needed. Once every word is
 * read, channel_options_check tests the choices against each other and the engine. After loading,
 * channel_options_fit tests the highest channel against the module. channel_options_reset comes
 * first, since solo lists add up in soloed.
 */
#include "app/channel_options.h"

#include <cstring>

#include "console/log.h"
#include "console/text.h"
#include "export/export_stream.h"
#include "playback/channel_meters.h"
#include "playback/channel_mute.h"

channel_choices channel_options;

namespace {

// The most stem workers asked for that make sense on any machine.
constexpr long MAX_JOBS = 256;

// The channels every --solo named: solo lists add up.
channel_set soloed;

// Reads a list for option, or reports why it is none.
bool read_list(const char *option, const char *argument, channel_set &channels) {
    int highest = 0;
    int result = channel_list_parse(argument, channels, highest);
    if (result != CHANNEL_LIST_OK) {
        log_error("--%s: %s\n", option, channel_list_problem(result, argument).c_str());
        return false;
    }
    // Only a list that parsed marks the need for muting or raises highest.
    channel_options.asked = true;
    // highest keeps the maximum over every list: --mute 3 then --solo 1,5 leaves 5.
    if (highest > channel_options.highest)
        channel_options.highest = highest;
    return true;
}

} // namespace

void channel_options_reset() {
    channel_options = {};
    soloed.reset();
}

int option_mute_list(const char *argument) {
    channel_set channels;
    if (!read_list("mute", argument, channels))
        return 0;
    channel_mute_add(channels);
    return 1;
}

int option_solo_list(const char *argument) {
    channel_set channels;
    if (!read_list("solo", argument, channels))
        return 0;
    // Each --solo adds to the union, and the whole set is applied again: --solo 1 then --solo 3
    // solos both channels.
    soloed |= channels;
    channel_solo(soloed);
    return 1;
}

int option_stems_kind(const char *argument) {
    channel_options.asked = true;
    // --stems with no argument means channels.
    if (argument == nullptr || std::strcmp(argument, "channels") == 0) {
        channel_options.stems = STEMS_CHANNELS;
        return 1;
    }
    if (std::strcmp(argument, "instruments") == 0) {
        channel_options.stems = STEMS_INSTRUMENTS;
        return 1;
    }
    log_error("--stems takes channels or instruments, not \"%s\"\n", argument);
    return 0;
}

int option_stem_jobs(const char *argument) {
    long jobs = 0;
    // Accepts 1 to 256. Anything else is refused, and jobs keeps its value.
    if (!parse_whole_number(argument, 1, MAX_JOBS, jobs)) {
        log_error("--jobs takes a number of workers from 1 to %ld, not \"%s\"\n", MAX_JOBS,
                  argument);
        return 0;
    }
    channel_options.jobs = static_cast<int>(jobs);
    return 1;
}

int option_meters_on(const char *) {
    channel_options.asked = true;
    channel_meters_on = 1;
    return 1;
}

int channel_options_check(const char *output_path) {
    // Any channel option needs muting, so this is checked before the stems tests.
    if (channel_options.asked && !channel_mute_supported()) {
        log_error("%s\n", CHANNEL_MUTE_UNSUPPORTED);
        return 0;
    }
    if (channel_options.stems != STEMS_NONE && output_path == nullptr) {
        log_error("--stems needs -o <output file>\n");
        return 0;
    }
    // Stems are files named after the output's: one stream cannot hold them.
    if (channel_options.stems != STEMS_NONE && names_standard_output(output_path)) {
        log_error("--stems writes files: -o - cannot hold them\n");
        return 0;
    }
    return 1;
}

int channel_options_fit() {
    return channel_list_fits(channel_options.highest);
}
