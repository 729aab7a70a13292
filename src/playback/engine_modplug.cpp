#include "playback/engine_modplug.h"

#include <cstdlib>
#include <new>

namespace {

// libmodplug's MAX_CHANNELS: every voice a song can hold, the pattern channels and the
// notes that new note actions leave sounding.
constexpr int DECODER_VOICES = 128;

// The library keeps its patterns in 240 slots and answers null for an empty slot and for
// every number past them.
constexpr int PATTERN_SLOTS = 256;

ModPlugFile *file_of(decoder_module *module) {
    return reinterpret_cast<ModPlugFile *>(module);
}

void configure(const decoder_render &render) {
    ModPlug_Settings decoder;
    // The program has no value for the stereo separation: it keeps what the library has.
    ModPlug_GetSettings(&decoder);
    // Left alone, the library mixes only its 32 loudest voices, cutting notes short in
    // songs that hold more.
    decoder.mMaxMixChannels = DECODER_VOICES;
    decoder.mFlags = render.effect_flags & 31;
    decoder.mChannels = render.format.channels;
    decoder.mBits = render.format.bits;
    decoder.mFrequency = render.format.rate;
    decoder.mResamplingMode = render.resampling;
    decoder.mReverbDepth = render.reverb_depth;
    decoder.mReverbDelay = render.reverb_delay;
    decoder.mBassAmount = render.bass_amount;
    decoder.mBassRange = render.bass_range;
    decoder.mSurroundDepth = render.surround_depth;
    decoder.mSurroundDelay = render.surround_delay;
    decoder.mLoopCount = render.format.loops;
    ModPlug_SetSettings(&decoder);
}

// The library's random variation (IT instruments) draws from the C library's rand():
// every module starts from the seed a fresh process has. Its allocations throw when
// memory runs out.
decoder_module *load(const unsigned char *data, size_t size) {
    std::srand(1);
    try {
        return reinterpret_cast<decoder_module *>(ModPlug_Load(data, static_cast<int>(size)));
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
}

void unload(decoder_module *module) {
    ModPlug_Unload(file_of(module));
}

// Every load, also one that fails, sets the output format of every module, the loaded one
// too, and a load in a format other than the last one's resets the mixer's effect state.
// A load of nothing fails at once, after taking the format.
void apply_format() {
    load(nullptr, 0);
}

int read_pcm(decoder_module *module, void *buffer, int size) {
    return ModPlug_Read(file_of(module), buffer, size);
}

void set_volume(decoder_module *module, unsigned int volume) {
    ModPlug_SetMasterVolume(file_of(module), volume);
}

void seek_order(decoder_module *module, int order) {
    ModPlug_SeekOrder(file_of(module), order);
}

// The library seeks to the row its estimate of the song's timing puts nearest: where it
// lands is not known to the program, which counts on from the time asked for.
int32_t seek_ms(decoder_module *module, int32_t milliseconds) {
    ModPlug_Seek(file_of(module), milliseconds);
    return milliseconds;
}

int current_order(decoder_module *module) {
    return ModPlug_GetCurrentOrder(file_of(module));
}

int current_pattern(decoder_module *module) {
    return ModPlug_GetCurrentPattern(file_of(module));
}

int current_row(decoder_module *module) {
    return ModPlug_GetCurrentRow(file_of(module));
}

int current_tempo(decoder_module *module) {
    return ModPlug_GetCurrentTempo(file_of(module));
}

const char *name_text(decoder_module *module) {
    return ModPlug_GetName(file_of(module));
}

char *message(decoder_module *module) {
    return ModPlug_GetMessage(file_of(module));
}

int32_t type(decoder_module *module) {
    return ModPlug_GetModuleType(file_of(module));
}

// An estimate, rounded to whole seconds.
int32_t length_ms(decoder_module *module) {
    return ModPlug_GetLength(file_of(module));
}

unsigned int channel_count(decoder_module *module) {
    return ModPlug_NumChannels(file_of(module));
}

unsigned int sample_count(decoder_module *module) {
    return ModPlug_NumSamples(file_of(module));
}

unsigned int instrument_count(decoder_module *module) {
    return ModPlug_NumInstruments(file_of(module));
}

// The library's "patterns" are the positions of the order list.
unsigned int order_count(decoder_module *module) {
    return ModPlug_NumPatterns(file_of(module));
}

unsigned int stored_pattern_count(decoder_module *module) {
    unsigned count = 0;
    for (int pattern = 0; pattern < PATTERN_SLOTS; ++pattern) {
        unsigned rows = 0;
        if (ModPlug_GetPattern(file_of(module), pattern, &rows) != nullptr)
            ++count;
    }
    return count;
}

// The library writes as much of a name as the file holds, with no bound.
unsigned int sample_name(decoder_module *module, unsigned int number, char *destination) {
    return ModPlug_SampleName(file_of(module), number, destination);
}

unsigned int instrument_name(decoder_module *module, unsigned int number, char *destination) {
    return ModPlug_InstrumentName(file_of(module), number, destination);
}

int pattern_rows(decoder_module *module, int pattern) {
    unsigned rows = 0;
    if (ModPlug_GetPattern(file_of(module), pattern, &rows) == nullptr)
        return -1;
    return static_cast<int>(rows);
}

// The library's cells are row after row, each row one cell per channel.
decoder_cell pattern_cell(decoder_module *module, int pattern, int row, int channel) {
    unsigned rows = 0;
    const ModPlugNote *cells = ModPlug_GetPattern(file_of(module), pattern, &rows);
    const ModPlugNote &cell =
        cells[static_cast<size_t>(row) * ModPlug_NumChannels(file_of(module)) +
              static_cast<size_t>(channel)];
    return {cell.Note,   cell.Instrument, cell.VolumeEffect,
            cell.Effect, cell.Volume,     cell.Parameter};
}

// The library has no call that tells its version: the build records the one it found.
const char *library_version() {
    return "libmodplug " MARROWTIDE_MODPLUG_VERSION;
}

} // namespace

const decoder_ops modplug_decoder = {
    .name = "modplug",
    .library_version = library_version,
    .mixer_effects = 31,
    .configure = configure,
    .load = load,
    .unload = unload,
    .apply_format = apply_format,
    .read = read_pcm,
    .set_volume = set_volume,
    .seek_order = seek_order,
    .current_order = current_order,
    .current_pattern = current_pattern,
    .current_row = current_row,
    .current_tempo = current_tempo,
    .name_text = name_text,
    .message = message,
    .type = type,
    .length_ms = length_ms,
    .channel_count = channel_count,
    .sample_count = sample_count,
    .instrument_count = instrument_count,
    .order_count = order_count,
    .stored_pattern_count = stored_pattern_count,
    .sample_name = sample_name,
    .instrument_name = instrument_name,
    .pattern_rows = pattern_rows,
    .pattern_cell = pattern_cell,
    .seek_ms = seek_ms,
    .subsong_count = nullptr,
    .select_subsong = nullptr,
    .subsong_length_ms = nullptr,
    .mute_channel = nullptr,
    .mute_instrument = nullptr,
    .channel_meter = nullptr,
};

ModPlugFile *modplug_file(decoder_module *module) {
    return file_of(module);
}
