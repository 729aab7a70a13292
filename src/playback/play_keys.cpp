#include "playback/play_keys.h"

#include <csignal>

#include "console/log.h"
#include "playback/audio_output.h"
#include "playback/channel_mute.h"
#include "playback/key_poll.h"
#include "playback/module_facts.h"
#include "playback/module_loader.h"
#include "settings/setting_table.h"
#include "settings/settings.h"

namespace {

// The next order; past the last one the song is over.
key_result next_order(int) {
    int order = module_current_order() + 1;
    if (order >= module_order_count())
        return KEY_NEXT_SONG;
    module_seek(order);
    return KEY_PLAY_ON;
}

key_result previous_order(int) {
    int order = module_current_order() - 1;
    module_seek(order > 0 ? order : 0);
    return KEY_PLAY_ON;
}

key_result next_song(int) {
    return KEY_NEXT_SONG;
}

key_result previous_song(int) {
    return KEY_PREVIOUS_SONG;
}

key_result quit_list(int) {
    return KEY_QUIT;
}

key_result change_volume(int code) {
    settings.master_volume = volume_step(settings.master_volume, code == '+' ? 1 : -1);
    apply_master_volume();
    return KEY_SHOW_VOLUME;
}

// 1 to 9 and 0: channels 1 to 10, muted or heard again. A channel the module does not
// have is left alone; an engine that cannot mute says so on a line of its own.
key_result toggle_channel(int code) {
    int channel = code == '0' ? 9 : code - '1';
    if (!channel_mute_supported()) {
        log_info("\n");
        log_error("%s\n", CHANNEL_MUTE_UNSUPPORTED);
        return KEY_PLAY_ON;
    }
    if (static_cast<unsigned>(channel) < module_channel_count())
        channel_toggle(channel);
    return KEY_PLAY_ON;
}

// Ctrl-C read as a byte in the moment of a poll, when the terminal makes no signal of it.
key_result interrupt_key(int) {
    std::raise(SIGINT);
    return KEY_PLAY_ON;
}

} // namespace

const play_key_row play_key_table[] = {
    {KEY_RIGHT, KEY_RIGHT, next_order, 1},
    {KEY_LEFT, KEY_LEFT, previous_order, 1},
    {'n', 'n', next_song, 0},
    {'p', 'p', previous_song, 0},
    {'q', 'q', quit_list, 0},
    {'+', '+', change_volume, 1},
    {'-', '-', change_volume, 1},
    {'0', '9', toggle_channel, 1},
    {'\x03', '\x03', interrupt_key, 1},
    {0, 0, nullptr, 0},
};

const play_key_row *find_play_key(int code) {
    for (const play_key_row *row = play_key_table; row->act != nullptr; ++row)
        if (code >= row->first && code <= row->last)
            return row;
    return nullptr;
}

int volume_step(int volume, int direction) {
    int stepped = direction > 0 ? (volume / VOLUME_KEY_STEP + 1) * VOLUME_KEY_STEP
                                : (volume - 1) / VOLUME_KEY_STEP * VOLUME_KEY_STEP;
    return setting_clamp(setting_table[SETTING_VOLUME], stepped);
}
