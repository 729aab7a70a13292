// Arbitrary module files through the program's loading path (load_module, which prints
// the information table), the texts (sample and instrument names, the song message
// through the pager and into a file, the JSON description, which must parse back), a few
// chunks of decoding around a seek, and the pattern data as the pattern display reads it.
// The input is the module file itself, so a finding can be handed to the program as it
// stands.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include <libmodplug/modplug.h>

#include "decoder_features.h"
#include "fuzz_support.h"
#include "module_input.h"
#include "playback/audio_output.h"
#include "playback/engine_modplug.h"
#include "playback/module_loader.h"
#include "playback/module_state.h"
#include "settings/settings.h"

namespace {

constexpr int CHUNKS_EACH_SIDE = 4;
constexpr unsigned MAX_PATTERNS_READ = 256;

// Keeps the reads of the pattern cells from being optimised away.
volatile unsigned cell_sink;

enum feature_kind : uint32_t {
    F_TYPE_CHANNELS = 1,
    F_SAMPLES,
    F_INSTRUMENTS,
    F_ORDERS,
    F_LENGTH,
    F_MESSAGE,
    F_CHUNK_SIZE,
    F_POSITION,
    F_TEMPO,
    F_LOUDNESS,
    F_PATTERN_ROWS,
    F_CELL_EFFECT,
    F_CELL_NOTE,
};

// The average magnitude of the 16-bit samples of a chunk.
uint32_t loudness(const unsigned char *bytes, int size) {
    uint64_t sum = 0;
    for (int i = 0; i + 1 < size; i += 2) {
        int16_t sample;
        std::memcpy(&sample, bytes + i, sizeof sample);
        sum += static_cast<uint64_t>(sample < 0 ? -static_cast<int32_t>(sample) : sample);
    }
    return size >= 2 ? magnitude(sum / static_cast<uint64_t>(size / 2)) : 0;
}

void decode_chunks(uint32_t side) {
    for (uint32_t i = 0; i < CHUNKS_EACH_SIDE; ++i) {
        int got = ModPlug_Read(modplug_file(loaded_module), module_chunk(), MIX_BUFFER_SIZE);
        require(got <= MIX_BUFFER_SIZE);
        feature(F_CHUNK_SIZE, side << 8 | i << 4 | magnitude(got > 0 ? got : 0));
        if (got <= 0)
            break;
        feature(F_LOUDNESS, side << 8 | i << 4 | loudness(module_chunk(), got));
        // What the status line shows after every chunk.
        int order = ModPlug_GetCurrentOrder(modplug_file(loaded_module));
        ModPlug_GetCurrentPattern(modplug_file(loaded_module));
        int row = ModPlug_GetCurrentRow(modplug_file(loaded_module));
        int tempo = ModPlug_GetCurrentTempo(modplug_file(loaded_module));
        int speed = ModPlug_GetCurrentSpeed(modplug_file(loaded_module));
        feature(F_POSITION, magnitude(static_cast<uint32_t>(order)) << 8 |
                                magnitude(static_cast<uint32_t>(row)));
        feature(F_TEMPO, magnitude(static_cast<uint32_t>(tempo)) << 8 |
                             magnitude(static_cast<uint32_t>(speed)));
    }
}

// One row read as the pattern display reads it: every channel the decoder reports.
unsigned read_row(const ModPlugNote *cells, unsigned row, unsigned channels) {
    unsigned sum = 0;
    for (unsigned channel = 0; channel < channels; ++channel) {
        const ModPlugNote &cell = cells[static_cast<size_t>(row) * channels + channel];
        sum += cell.Note + cell.Instrument + cell.Volume + cell.Effect + cell.Parameter;
        feature(F_CELL_EFFECT, cell.Effect);
        feature(F_CELL_NOTE, cell.Note);
    }
    return sum;
}

// The first and the last row of a pattern: a block shorter than rows * channels cells
// shows at the last row.
unsigned read_pattern(int pattern, unsigned channels) {
    unsigned rows = 0;
    const ModPlugNote *cells = ModPlug_GetPattern(modplug_file(loaded_module), pattern, &rows);
    if (cells == nullptr || rows == 0)
        return 0;
    feature(F_PATTERN_ROWS, magnitude(rows));
    return read_row(cells, 0, channels) + read_row(cells, rows - 1, channels);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
    fuzz_setup(argc, argv);
    default_settings(settings);
    module_input_setup();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    default_settings(settings);
    settings.verbosity_level = 1;
    if (!load_module_input(data, size))
        return 0; // refused: the decoder does not take it

    const unsigned channels = ModPlug_NumChannels(modplug_file(loaded_module));
    unsigned patterns = ModPlug_NumPatterns(modplug_file(loaded_module));
    const int type = ModPlug_GetModuleType(modplug_file(loaded_module));
    feature(F_TYPE_CHANNELS, static_cast<uint32_t>(type) * 256 + (channels & 0xFF));
    feature(F_SAMPLES, magnitude(ModPlug_NumSamples(modplug_file(loaded_module))));
    feature(F_INSTRUMENTS, magnitude(ModPlug_NumInstruments(modplug_file(loaded_module))));
    feature(F_ORDERS, magnitude(patterns));
    feature(F_LENGTH,
            magnitude(static_cast<uint32_t>(ModPlug_GetLength(modplug_file(loaded_module)))));

    const char *message = ModPlug_GetMessage(modplug_file(loaded_module));
    if (message != nullptr)
        feature(F_MESSAGE, magnitude(std::strlen(message)));
    exercise_module_texts(message);

    decode_chunks(0);
    ModPlug_SeekOrder(modplug_file(loaded_module), data[size - 1]);
    decode_chunks(1);

    if (patterns > MAX_PATTERNS_READ)
        patterns = MAX_PATTERNS_READ;
    unsigned sum = 0;
    for (unsigned pattern = 0; pattern <= patterns; ++pattern)
        sum += read_pattern(static_cast<int>(pattern), channels);
    // The pattern the display would show now.
    sum += read_pattern(ModPlug_GetCurrentPattern(modplug_file(loaded_module)), channels);
    cell_sink = sum;

    unload_module();
    require(module_path == nullptr && module_path_owned == 0);
    return 0;
}
