/*
 * Holds the program's one settings record and its defaults. Whether a sample rate is offered is
 * answered by the sample-rate row of setting_table, so that row's words are the only list of
 * rates.
 */
#include "settings/settings.h"

#include "settings/setting_table.h"

player_settings settings;

int is_offered_sample_rate(int32_t rate) {
    return setting_accepts(setting_table[SETTING_SAMPLE_RATE], rate);
}

void default_settings(player_settings &record) {
    record = player_settings{
        .sample_rate = DEFAULT_SAMPLE_RATE,
        .master_volume = 128,
        .channel_count = 2,
        .effect_flags = EFFECT_OVERSAMPLING,
        .resampling_mode = 2,
        .reverb_depth = 20,
        .reverb_delay = 60,
        .bass_amount = 40,
        .bass_range = 50,
        .surround_depth = 50,
        .surround_delay = 20,
        .table_style = 0,
        .little_endian = 1,
        .verbosity_level = 1,
    };
}
