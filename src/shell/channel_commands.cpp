/*
 * Runs the shell's mute, solo, unmute and meters commands on the playback channel set. Each one
 * checks that the engine can mute, reads a channel list and checks it, applies the change, then
 * prints the muted set. channels_after_engine_switch drops mutes and meters that a newly chosen
 * engine cannot honour.
 */
#include "shell/channel_commands.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "console/log.h"
#include "playback/channel_meters.h"
#include "playback/channel_mute.h"
#include "playback/module_facts.h"
#include "playback/module_state.h"

namespace {

// Null text and empty text both count as no argument.
bool missing(const char *argument) {
    return argument == nullptr || argument[0] == '\0';
}

// Returns true after printing the refusal, so a caller only has to return, with nothing changed.
bool refused_by_engine() {
    if (channel_mute_supported())
        return false;
    std::fprintf(stderr, "%s\n", CHANNEL_MUTE_UNSUPPORTED);
    return true;
}

// The list of command, read and checked against the loaded module; false after saying why.
bool read_list(const char *command, const char *argument, channel_set &channels) {
    if (missing(argument)) {
        std::fprintf(stderr, "usage: %s <channels>, as 1,3,5-8\n", command);
        return false;
    }
    int highest = 0;
    int result = channel_list_parse(argument, channels, highest);
    if (result != CHANNEL_LIST_OK) {
        std::fprintf(stderr, "%s: %s\n", command, channel_list_problem(result, argument).c_str());
        return false;
    }
    // Without a loaded module any list that parses is accepted; with one, the highest channel
    // named must fit the module.
    return module_path == nullptr || channel_list_fits(highest) != 0;
}

void print_muted() {
    // Without a module the text covers all CHANNEL_LIMIT channels, so mutes set before a load
    // still show.
    unsigned int count = module_path != nullptr ? module_channel_count() : CHANNEL_LIMIT;
    std::printf("muted: %s\n", channel_list_text(channel_muted_set(), count).c_str());
}

// mute and solo: the list read, the change made and the muted channels printed.
void change_muting(const char *command, const char *argument,
                   void (*change)(const channel_set &channels)) {
    channel_set channels;
    if (refused_by_engine() || !read_list(command, argument, channels))
        return;
    change(channels);
    print_muted();
}

} // namespace

void cmd_mute(const char *argument) {
    change_muting("mute", argument, channel_mute_add);
}

void cmd_solo(const char *argument) {
    change_muting("solo", argument, channel_solo);
}

void cmd_unmute(const char *argument) {
    if (refused_by_engine())
        return;
    if (missing(argument)) {
        // No list unmutes every channel.
        channel_unmute_all();
    } else {
        channel_set channels;
        if (!read_list("unmute", argument, channels))
            return;
        channel_unmute(channels);
    }
    print_muted();
}

void cmd_meters(const char *argument) {
    if (missing(argument)) {
        std::printf("meters: %s\n", channel_meters_on ? "on" : "off");
        return;
    }
    std::string word = argument;
    // Trims only trailing spaces and tabs. For text that is all blanks, find_last_not_of gives
    // npos, npos + 1 wraps to 0, the whole word is erased and the usage line follows.
    word.erase(word.find_last_not_of(" \t") + 1);
    if (word != "on" && word != "off") {
        std::fputs("usage: meters [on|off]\n", stderr);
        return;
    }
    // Only turning meters on needs engine support; off is accepted on every engine.
    if (word == "on" && refused_by_engine())
        return;
    channel_meters_on = word == "on" ? 1 : 0;
}

void channels_after_engine_switch() {
    if (channel_mute_supported())
        return;
    // Checks every slot up to CHANNEL_LIMIT, so mutes beyond the current module's channel count
    // are cleared too.
    if (channel_any_muted(CHANNEL_LIMIT)) {
        log_warning("the %s engine mutes no channels: every channel plays\n",
                    current_decoder->name);
        channel_unmute_all();
    }
    if (channel_meters_on) {
        log_warning("the %s engine has no channel meters: meters off\n", current_decoder->name);
        channel_meters_on = 0;
    }
}
