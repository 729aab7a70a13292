/*
 * Wraps engine operations for a module copy: each call hands the given module, not loaded_module,
 * to current_decoder, so the copy must belong to the engine that is current at the call.
 */
#include "playback/module_copy.h"

#include "playback/channel_mute.h"
#include "playback/song_position.h"
#include "settings/setting_table.h"
#include "settings/settings.h"

void module_copy_start(decoder_module *module, int order) {
    // The volume goes through the SETTING_VOLUME row's clamp before its cast to unsigned.
    const setting_row &volume = setting_table[SETTING_VOLUME];
    current_decoder->set_volume(
        module, static_cast<unsigned>(setting_clamp(volume, settings.master_volume)));
    seek_copy_start(module, order);
}

void module_copy_solo_channel(decoder_module *module, int channel) {
    int channels = static_cast<int>(current_decoder->channel_count(module));
    // This only mutes and never unmutes: with 4 channels and channel 2, channels 0, 1 and 3 get
    // muted; a channel outside 0..3 mutes all four.
    for (int other = 0; other < channels; ++other)
        if (other != channel)
            current_decoder->mute_channel(module, other, 1);
}

int module_copy_solo_instrument(decoder_module *module, int instrument, int count) {
    // An engine without instrument muting leaves the module untouched and returns 0.
    if (current_decoder->mute_instrument == nullptr)
        return 0;
    for (int other = 0; other < count; ++other)
        if (other != instrument)
            current_decoder->mute_instrument(module, other, 1);
    return 1;
}

int module_copy_read(decoder_module *module, void *buffer, int size) {
    return current_decoder->read(module, buffer, size);
}

int module_copy_order(decoder_module *module) {
    return current_decoder->current_order(module);
}

int32_t module_copy_length_ms(decoder_module *module) {
    return current_decoder->length_ms(module);
}

void module_copy_release(decoder_module *module) {
    current_decoder->unload(module);
}
