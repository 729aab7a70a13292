#include "playback/play_loop.h"

#include <cstdio>

#include "console/line_reader.h"
#include "console/log.h"
#include "console/program_exit.h"
#include "console/text.h"
#include "playback/audio_output.h"
#include "playback/channel_meters.h"
#include "playback/decoder_settings.h"
#include "playback/key_poll.h"
#include "playback/module_facts.h"
#include "playback/module_state.h"
#include "playback/play_keys.h"
#include "playback/song_position.h"
#include "settings/settings.h"

namespace {

constexpr const char *PLAYING_NOTICE = "Playing \n(any key to pause)";
constexpr const char *PAUSE_MENU = "\n\n>>> Paused\nResume => ENTER\nStop   => S\n\noption? ";
// With several songs: the same menu with two lines more.
constexpr const char *LIST_PAUSE_MENU = "\n\n>>> Paused\nResume => ENTER\nStop   => S\n"
                                        "Next   => N\nQuit   => Q\n\noption? ";
// The pause menu's question, as a report about its answer names it.
constexpr const char *PAUSE_QUESTION = "option?";

void report_open_failure() {
    log_error("Error opening audio: %s\n", audio_open_failure());
}

void print_status_line(int bytes_per_sample, bool show_volume) {
    unsigned long long seconds = elapsed_seconds(bytes_per_sample);
    if (show_volume)
        log_info("{%llu:%02llu}  ord: %d - pat: %d - row: %d - tempo: %d - vol: %d     \r",
                 seconds / 60, seconds % 60, module_current_order(), module_current_pattern(),
                 module_current_row(), module_current_tempo(),
                 static_cast<int>(settings.master_volume));
    else
        log_info("{%llu:%02llu}  ord: %d - pat: %d - row: %d - tempo: %d     \r", seconds / 60,
                 seconds % 60, module_current_order(), module_current_pattern(),
                 module_current_row(), module_current_tempo());
    std::fflush(stdout);
    channel_meters_draw();
}

// What the helpers below return when the song goes on.
constexpr play_end PLAYING_ON = PLAY_ENDED;

enum pause_choice { PAUSE_RESUME, PAUSE_STOP, PAUSE_NEXT, PAUSE_QUIT, PAUSE_ASK_AGAIN };

pause_choice read_pause_choice(int flags) {
    bool of_list = (flags & SONG_OF_LIST) != 0;
    log_info("%s", of_list ? LIST_PAUSE_MENU : PAUSE_MENU);
    std::fflush(stdout);
    owned_text answer(read_console_line(PAUSE_QUESTION));
    exit_if_signalled();
    if (!answer)
        return PAUSE_STOP;
    // The end of the input is the empty answer, as ENTER: with no key left to come, the
    // song then plays to its end.
    char first = answer.get()[0];
    if (first == '\0')
        return PAUSE_RESUME;
    if (first == 'S')
        return PAUSE_STOP;
    if (of_list && first == 'N')
        return PAUSE_NEXT;
    if (of_list && first == 'Q')
        return PAUSE_QUIT;
    return PAUSE_ASK_AGAIN;
}

// The pause: releases the sound card and asks until the answer is resume or an end.
// Returns PLAYING_ON when playback goes on (the device is open again), else how it ends.
play_end pause_playback(int flags) {
    channel_meters_end();
    ao_close(audio_device);
    audio_active = 0;
    pause_choice choice;
    while ((choice = read_pause_choice(flags)) == PAUSE_ASK_AGAIN) {
    }
    switch (choice) {
    case PAUSE_STOP:
        return PLAY_STOPPED;
    case PAUSE_NEXT:
        return PLAY_NEXT;
    case PAUSE_QUIT:
        return PLAY_QUIT;
    default:
        break;
    }
    if (!open_audio_output()) {
        report_open_failure();
        return PLAY_LOST;
    }
    log_info("%s\n", PLAYING_NOTICE);
    return PLAYING_ON;
}

// The song from its start again, where no song comes before it.
void restart_song() {
    module_seek(0);
    bytes_played = 0;
}

// What a key's row asked for, as the end of the song; PLAYING_ON when it plays on.
play_end end_for_key(key_result result, int flags) {
    switch (result) {
    case KEY_NEXT_SONG:
        return PLAY_NEXT;
    case KEY_PREVIOUS_SONG:
        if ((flags & SONG_HAS_PREVIOUS) != 0)
            return PLAY_PREVIOUS;
        restart_song();
        return PLAYING_ON;
    case KEY_QUIT:
        return PLAY_QUIT;
    default:
        return PLAYING_ON;
    }
}

} // namespace

void print_playing_notice() {
    std::puts(PLAYING_NOTICE);
}

int start_playback() {
    if (module_path == nullptr)
        return 0;
    ao_initialize();
    if (!open_audio_output()) {
        report_open_failure();
        ao_shutdown(); // libao's drivers stay loaded otherwise until the next playback
        return 0;
    }
    bytes_played = 0;
    playback_range_starts();
    return 1;
}

unsigned long long elapsed_seconds(int bytes_per_sample) {
    // The format the decoder renders: never zero, whatever the settings file held.
    return bytes_played / static_cast<unsigned>(bytes_per_sample) /
           static_cast<unsigned>(loaded_format.channels) /
           static_cast<unsigned>(loaded_format.rate);
}

play_end play_song(int flags) {
    int bytes_per_sample = sample_bits / 8;
    bool show_volume = false;
    while (play_next_chunk()) {
        exit_if_signalled();
        if ((flags & SONG_NO_KEYS) != 0)
            continue;
        waiting_key key = peek_key();
        if (key.code != KEY_NONE) {
            // Every key is taken, also the one that pauses: the pause menu reads a fresh
            // answer. A byte of input that is no terminal is that answer's beginning.
            consume_key(key);
            const play_key_row *row = find_play_key(key.code);
            if (row != nullptr) {
                key_result result = row->act(key.code);
                exit_if_signalled();
                show_volume = show_volume || result == KEY_SHOW_VOLUME;
                play_end end = end_for_key(result, flags);
                if (end != PLAYING_ON)
                    return end;
                // The decoder tells the pattern of a new order only once it has rendered
                // there: the next chunk's status line shows it.
                continue;
            } else {
                play_end end = pause_playback(flags);
                if (end != PLAYING_ON)
                    return end;
                // The song may end right here: one more status line, then the end.
                if (!play_next_chunk()) {
                    print_status_line(bytes_per_sample, show_volume);
                    return PLAY_ENDED;
                }
            }
        }
        print_status_line(bytes_per_sample, show_volume);
    }
    return PLAY_ENDED;
}

int play_interactive() {
    if (!start_playback())
        return 0;
    print_playing_notice();
    if (play_song(0) == PLAY_LOST) {
        ao_shutdown();
        std::putchar('\n');
        return 1;
    }
    close_audio_output();
    channel_meters_end();
    std::putchar('\n');
    return 1;
}

int play_with_callback(void (*loop)()) {
    if (!start_playback())
        return 0;
    loop();
    return 1;
}

void show_position() {
    log_info("Order: %d - Pattern: %d - Row: %d\n", module_current_order(),
             module_current_pattern(), module_current_row());
}
