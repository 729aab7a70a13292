#include "shell/shell_commands.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "console/exit_status.h"
#include "console/home_directory.h"
#include "console/log.h"
#include "console/text.h"
#include "export/song_text.h"
#include "playback/audio_output.h"
#include "playback/module_loader.h"
#include "playback/module_state.h"
#include "settings/setting_table.h"
#include "settings/settings.h"
#include "settings/settings_file.h"
#include "settings/time_range.h"
#include "shell/position_commands.h"

namespace {

bool missing(const char *argument) {
    return argument == nullptr || argument[0] == '\0';
}

void toggle_effect(setting_id id) {
    settings.effect_flags ^= setting_table[id].effect_bit;
}

// The usage line of a command that takes words: its name and its listed words, '|' between.
void print_word_usage(setting_id id) {
    const setting_row &row = setting_table[id];
    char words[128];
    setting_word_list(row, "|", words, sizeof words);
    std::fprintf(stderr, "usage: %s (%s)\n", row.command, words);
}

} // namespace

void cmd_volume(const char *argument) {
    if (missing(argument)) {
        std::printf("volume: %u\n", static_cast<uint32_t>(settings.master_volume));
        return;
    }
    // A negative number is read as a huge unsigned one, and so gives the loudest volume.
    settings.master_volume = setting_clamp(setting_table[SETTING_VOLUME], text_to_uint(argument));
}

void cmd_samplerate(const char *argument) {
    if (missing(argument)) {
        std::fputs("usage: samplerate <rate>\n", stderr);
        return;
    }
    // Cut to 32 bits and read signed, as the warning shows it: no huge value can match.
    auto rate = static_cast<int32_t>(text_to_uint(argument));
    if (is_offered_sample_rate(rate)) {
        settings.sample_rate = rate;
        if (module_path != nullptr)
            update_decoder_settings();
        return;
    }
    log_warning("invalid sampling rate -- %d. not changing.\n", rate);
}

void cmd_resampling(const char *argument) {
    const setting_word *word = missing(argument)
                                   ? nullptr
                                   : setting_word_matching(setting_table[SETTING_RESAMPLING],
                                                           argument, SETTING_MATCH_SHELL);
    if (word == nullptr) {
        print_word_usage(SETTING_RESAMPLING);
        return;
    }
    settings.resampling_mode = word->value;
}

void cmd_channels(const char *argument) {
    if (missing(argument)) {
        print_word_usage(SETTING_CHANNELS);
        return;
    }
    // Only a leading '1' asks for mono; any other word is stereo.
    const setting_row &row = setting_table[SETTING_CHANNELS];
    settings.channel_count = argument[0] == '1' ? row.lower : row.upper;
}
void cmd_goto(const char *argument) {
    // A colon or a decimal point makes the argument a time, not an order.
    if (!missing(argument) && looks_like_time(argument)) {
        goto_time(argument);
        return;
    }
    long order = 0;
    if (missing(argument) || !parse_whole_number(argument, 0, INT32_MAX, order)) {
        std::fputs("usage: goto <order>\n", stderr);
        return;
    }
    // The decoder ignores a seek past the song's end; the user is told instead.
    int last = module_order_count() - 1;
    if (order > last) {
        std::fprintf(stderr, "goto %ld: the song's last order is %d\n", order, last);
        return;
    }
    seek_module_order(static_cast<int>(order));
}

void cmd_chdir(const char *argument) {
    const char *directory = missing(argument) ? home_directory() : argument;
    // A failed change is not reported: the next prompt shows where the shell is.
    if (directory != nullptr) {
        [[maybe_unused]] int ignored = chdir(directory);
    }
}

void cmd_quit(const char *) {
    std::fflush(stdout);
    std::exit(STATUS_OK);
}

void cmd_noise(const char *) {
    toggle_effect(SETTING_NOISE_REDUCTION);
}
void cmd_reverb(const char *) {
    toggle_effect(SETTING_REVERB);
}
void cmd_megabass(const char *) {
    toggle_effect(SETTING_MEGABASS);
}
void cmd_surround(const char *) {
    toggle_effect(SETTING_SURROUND);
}

void cmd_reset(const char *) {
    default_settings(settings);
}
void cmd_loadconfig(const char *) {
    load_settings(settings);
}
void cmd_saveconfig(const char *) {
    save_settings(settings);
}

void cmd_exec(const char *argument) {
    if (missing(argument)) {
        std::fputs("usage: exec <system command>\n", stderr);
        return;
    }
    std::fflush(stdout);
    [[maybe_unused]] int status = std::system(argument);
}

void cmd_savemessage(const char *argument) {
    if (missing(argument)) {
        std::fputs("usage: savemessage <file>\n", stderr);
        return;
    }
    save_message(argument);
}
