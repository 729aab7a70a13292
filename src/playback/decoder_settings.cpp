#include "playback/decoder_settings.h"

#include <libmodplug/modplug.h>

#include "playback/audio_output.h"
#include "settings/render_options.h"
#include "settings/setting_table.h"
#include "settings/settings.h"

decoder_format loaded_format{DEFAULT_SAMPLE_RATE, 2, 16, 0};
int32_t render_rate = 0;

namespace {

// libmodplug's MAX_CHANNELS: every voice a song can hold, the pattern channels and the
// notes that new note actions leave sounding.
constexpr int DECODER_VOICES = 128;

// Keeps a setting from a damaged file inside the range the dialogue accepts, so the
// decoder only ever sees values the program itself could have set.
int clamped(setting_id id) {
    const setting_row &row = setting_table[id];
    return setting_clamp(row, settings.*row.field);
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
    ModPlug_Settings decoder;
    // The record has no value for the stereo separation: it keeps what the decoder has.
    ModPlug_GetSettings(&decoder);
    // Left alone, the decoder mixes only its 32 loudest voices, cutting notes short in
    // songs that hold more.
    decoder.mMaxMixChannels = DECODER_VOICES;
    decoder.mFlags = settings.effect_flags & 31;
    decoder.mChannels = format.channels;
    decoder.mBits = format.bits;
    decoder.mFrequency = format.rate;
    decoder.mResamplingMode =
        setting_accepts(setting_table[SETTING_RESAMPLING], settings.resampling_mode)
            ? settings.resampling_mode
            : MODPLUG_RESAMPLE_SPLINE;
    decoder.mReverbDepth = clamped(SETTING_REVERB_DEPTH);
    decoder.mReverbDelay = clamped(SETTING_REVERB_DELAY);
    decoder.mBassAmount = clamped(SETTING_BASS_AMOUNT);
    decoder.mBassRange = clamped(SETTING_BASS_RANGE);
    decoder.mSurroundDepth = clamped(SETTING_SURROUND_DEPTH);
    decoder.mSurroundDelay = clamped(SETTING_SURROUND_DELAY);
    decoder.mLoopCount = format.loops;
    ModPlug_SetSettings(&decoder);
}
