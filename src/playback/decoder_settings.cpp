#include "playback/decoder_settings.h"

#include "console/log.h"
#include "playback/audio_output.h"
#include "settings/render_options.h"
#include "settings/setting_table.h"
#include "settings/settings.h"

decoder_format loaded_format{DEFAULT_SAMPLE_RATE, 2, 16, 0};
int32_t render_rate = 0;

namespace {

// What a resampling mode the settings file damaged becomes: SPLINE, the default.
constexpr int32_t FALLBACK_RESAMPLING = 2;

// Keeps a setting from a damaged file inside the range the dialogue accepts, so the
// decoder only ever sees values the program itself could have set.
int clamped(setting_id id) {
    const setting_row &row = setting_table[id];
    return setting_clamp(row, settings.*row.field);
}

// The effects the engine's mixer lacks that were on at the last push: each is told about
// once when it is turned on, not at every load of a playlist.
int32_t missing_effects_told = 0;

// Renders go on without an effect the engine lacks, but never silently.
void warn_missing_effects(int32_t effect_flags) {
    constexpr setting_id EFFECTS[] = {SETTING_NOISE_REDUCTION, SETTING_REVERB, SETTING_MEGABASS,
                                      SETTING_SURROUND};
    int32_t missing = 0;
    for (setting_id id : EFFECTS) {
        const setting_row &row = setting_table[id];
        if ((effect_flags & row.effect_bit) == 0 ||
            (current_decoder->mixer_effects & row.effect_bit) != 0)
            continue;
        missing |= row.effect_bit;
        if ((missing_effects_told & row.effect_bit) == 0)
            log_warning("%s is not available with the %s engine\n", row.command,
                        current_decoder->name);
    }
    missing_effects_told = missing;
}

} // namespace

int32_t effective_sample_rate() {
    return is_offered_sample_rate(settings.sample_rate) ? settings.sample_rate
                                                        : DEFAULT_SAMPLE_RATE;
}

int32_t effective_channel_count() {
    return settings.channel_count == 1 ? 1 : 2;
}

decoder_format wanted_decoder_format() {
    return {render_rate != 0 ? render_rate : effective_sample_rate(), effective_channel_count(),
            sample_bits == 32 ? 32 : 16, loop_count};
}

void push_decoder_settings() {
    push_decoder_settings(wanted_decoder_format());
}

void push_decoder_settings(decoder_format format) {
    decoder_render render{};
    render.format = format;
    render.effect_flags = settings.effect_flags;
    warn_missing_effects(render.effect_flags);
    render.resampling = setting_accepts(setting_table[SETTING_RESAMPLING], settings.resampling_mode)
                            ? settings.resampling_mode
                            : FALLBACK_RESAMPLING;
    render.reverb_depth = clamped(SETTING_REVERB_DEPTH);
    render.reverb_delay = clamped(SETTING_REVERB_DELAY);
    render.bass_amount = clamped(SETTING_BASS_AMOUNT);
    render.bass_range = clamped(SETTING_BASS_RANGE);
    render.surround_depth = clamped(SETTING_SURROUND_DEPTH);
    render.surround_delay = clamped(SETTING_SURROUND_DELAY);
    current_decoder->configure(render);
}
