// Arbitrary module files through the program's loading path with the openmpt engine
// (load_module builds the engine's module from the kept bytes and prints the information
// table), the facts and texts the program asks of it (counts, subsong lengths, names, the
// song message, the JSON description, which must parse back), a bounded render in the
// 16-bit or the 32-bit format around a seek, and the pattern cells as the pattern display
// reads them. The input is the module file itself, so a finding can be handed to the
// program as it stands.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "decoder_features.h"
#include "fuzz_support.h"
#include "module_input.h"
#include "playback/audio_output.h"
#include "playback/decoder.h"
#include "playback/engine_openmpt.h"
#include "playback/module_loader.h"
#include "playback/module_state.h"
#include "settings/render_options.h"
#include "settings/settings.h"

namespace {

constexpr int CHUNKS_EACH_SIDE = 4;
constexpr unsigned MAX_PATTERNS_READ = 256;
constexpr int MAX_SUBSONGS_READ = 64;

// Keeps the reads of the pattern cells from being optimised away.
volatile unsigned sink;

enum feature_kind : uint32_t {
    F_TYPE_CHANNELS = 1,
    F_SAMPLES,
    F_INSTRUMENTS,
    F_ORDERS,
    F_PATTERNS,
    F_LENGTH,
    F_SUBSONGS,
    F_MESSAGE,
    F_CHUNK_SIZE,
    F_POSITION,
    F_TEMPO,
    F_PATTERN_ROWS,
    F_CELL_EFFECT,
    F_CELL_NOTE,
};

void decode_chunks(decoder_module *module, uint32_t side) {
    for (uint32_t i = 0; i < CHUNKS_EACH_SIDE; ++i) {
        int got = current_decoder->read(module, module_chunk(), MIX_BUFFER_SIZE);
        require(got >= 0 && got <= MIX_BUFFER_SIZE);
        feature(F_CHUNK_SIZE, side << 8 | i << 4 | magnitude(static_cast<uint32_t>(got)));
        if (got == 0)
            break;
        // What the status line shows after every chunk.
        int order = current_decoder->current_order(module);
        current_decoder->current_pattern(module);
        int row = current_decoder->current_row(module);
        int tempo = current_decoder->current_tempo(module);
        feature(F_POSITION, magnitude(static_cast<uint32_t>(order)) << 8 |
                                magnitude(static_cast<uint32_t>(row)));
        feature(F_TEMPO, magnitude(static_cast<uint32_t>(tempo)));
    }
}

// One row as the pattern display reads it: every channel the engine reports.
unsigned read_row(decoder_module *module, int pattern, int row, unsigned channels) {
    unsigned sum = 0;
    for (unsigned channel = 0; channel < channels; ++channel) {
        const decoder_cell cell =
            current_decoder->pattern_cell(module, pattern, row, static_cast<int>(channel));
        sum += cell.note + cell.instrument + cell.volume_effect + cell.volume + cell.effect +
               cell.parameter;
        feature(F_CELL_EFFECT, cell.effect);
        feature(F_CELL_NOTE, cell.note);
    }
    return sum;
}

// The first and the last row of a pattern, where the engine has cells for it.
unsigned read_pattern(decoder_module *module, int pattern, unsigned channels) {
    const int rows = current_decoder->pattern_rows(module, pattern);
    if (rows <= 0)
        return 0;
    feature(F_PATTERN_ROWS, magnitude(static_cast<uint32_t>(rows)));
    return read_row(module, pattern, 0, channels) + read_row(module, pattern, rows - 1, channels);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
    fuzz_setup(argc, argv);
    default_settings(settings);
    current_decoder = &decoder_openmpt;
    module_input_setup();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    default_settings(settings);
    settings.verbosity_level = 1;
    // The file's size picks the format (the float read and its conversion for 32 bits)
    // and the interpolation, so that every input is one file the program can be given.
    sample_bits = size % 2 == 1 ? 32 : 16;
    settings.resampling_mode = static_cast<int32_t>(size / 2 % 4);
    loop_count = 0;
    if (!load_module_input(data, size))
        return 0; // refused: the library does not take it
    decoder_module *module = loaded_module;

    const unsigned channels = current_decoder->channel_count(module);
    unsigned patterns = current_decoder->stored_pattern_count(module);
    feature(F_TYPE_CHANNELS, magnitude(static_cast<uint32_t>(current_decoder->type(module))) << 8 |
                                 (channels & 0xFF));
    feature(F_SAMPLES, magnitude(current_decoder->sample_count(module)));
    feature(F_INSTRUMENTS, magnitude(current_decoder->instrument_count(module)));
    feature(F_ORDERS, magnitude(current_decoder->order_count(module)));
    feature(F_PATTERNS, magnitude(patterns));
    const int32_t length = current_decoder->length_ms(module);
    require(length >= 0);
    feature(F_LENGTH, magnitude(static_cast<uint32_t>(length)));
    const int subsongs = current_decoder->subsong_count(module);
    require(subsongs >= 1);
    feature(F_SUBSONGS, magnitude(static_cast<uint32_t>(subsongs)));
    for (int subsong = 0; subsong < subsongs && subsong < MAX_SUBSONGS_READ; ++subsong) {
        const int32_t subsong_length = current_decoder->subsong_length_ms(module, subsong);
        require(subsong_length >= 0);
        feature(F_LENGTH, magnitude(static_cast<uint32_t>(subsong_length)));
    }

    const char *message = current_decoder->message(module);
    if (message != nullptr)
        feature(F_MESSAGE, magnitude(std::strlen(message)));
    exercise_module_texts(message);

    decode_chunks(module, 0);
    current_decoder->seek_order(module, data[size - 1]);
    decode_chunks(module, 1);

    if (patterns > MAX_PATTERNS_READ)
        patterns = MAX_PATTERNS_READ;
    unsigned sum = 0;
    for (unsigned pattern = 0; pattern <= patterns; ++pattern)
        sum += read_pattern(module, static_cast<int>(pattern), channels);
    // The pattern the display would show now.
    sum += read_pattern(module, current_decoder->current_pattern(module), channels);
    sink = sum;

    unload_module();
    require(module_path == nullptr && module_path_owned == 0);
    return 0;
}
