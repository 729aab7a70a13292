#include "playback/engine_openmpt.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include <libopenmpt/libopenmpt_ext.h>

namespace {

// What a module of this engine holds besides the library's own: its settings, and the
// texts the program may write into or keep pointers to.
struct openmpt_state {
    // The extension's module, whose interactive interface mutes channels and instruments;
    // module is its plain one, which every other call takes.
    openmpt_module_ext *extended = nullptr;
    openmpt_module *module = nullptr;
    openmpt_module_ext_interface_interactive interactive{};
    decoder_render render{};
    unsigned int volume = 128;
    std::string title;
    std::string message;
    bool has_message = false;
    // The length of each subsong, measured at load, where the module has more than one.
    std::vector<int32_t> subsong_ms;
    // Rendered samples not yet handed out, from pending_at on.
    std::vector<char> pending;
    size_t pending_at = 0;
    // Where the pending block began: what is being heard, where the library has moved on
    // to the next block (and, at the song's end, back to its restart). Unset after a seek,
    // where the library's own position is right.
    bool block_known = false;
    int block_order = 0;
    int block_pattern = 0;
    int block_row = 0;
    int block_tempo = 0;
    // The pending block is past the song's end (the library's short fade-out, or nothing):
    // the position stays where the song ended, on a pattern without cells.
    bool ended = false;
};

// The settings modules loaded from now on take, and the modules alive, which take the
// mixer's settings at once.
decoder_render configured{{44100, 2, 16, 0}, 2, 0, 0, 0, 0, 0, 0, 0};
std::vector<openmpt_state *> live_modules;

openmpt_state *state_of(decoder_module *module) {
    return reinterpret_cast<openmpt_state *>(module);
}

openmpt_module *handle_of(decoder_module *module) {
    return state_of(module)->module;
}

// The library's strings are its own allocations, freed through it.
std::string metadata(openmpt_module *module, const char *key) {
    const char *text = openmpt_module_get_metadata(module, key);
    std::string copy = text != nullptr ? text : "";
    openmpt_free_string(text);
    return copy;
}

// Stereo separation 100 % and no dither: the library's own mix, the same at every render.
void apply_mixer(openmpt_module *module, int32_t resampling, unsigned int volume) {
    openmpt_module_set_render_param(module, OPENMPT_MODULE_RENDER_INTERPOLATIONFILTER_LENGTH,
                                    openmpt_filter_length(resampling));
    openmpt_module_set_render_param(module, OPENMPT_MODULE_RENDER_STEREOSEPARATION_PERCENT, 100);
    openmpt_module_set_render_param(module, OPENMPT_MODULE_RENDER_MASTERGAIN_MILLIBEL,
                                    openmpt_gain_millibel(volume));
    openmpt_module_ctl_set_integer(module, "dither", 0);
}

// A damaged file can claim weeks: past what a length in milliseconds holds, the length is
// the most it holds, never a wrapped negative one.
int32_t duration_ms(openmpt_module *module) {
    const double ms = openmpt_module_get_duration_seconds(module) * 1000.0;
    return static_cast<int32_t>(std::lround(std::clamp(ms, 0.0, double{INT32_MAX})));
}

// The library gives a subsong's duration only while it is selected: each is selected in
// turn, then the first again, which is where a module starts. False when memory runs out.
bool measure_subsongs(openmpt_state *state) {
    int32_t count = openmpt_module_get_num_subsongs(state->module);
    if (count <= 1)
        return true;
    try {
        for (int32_t subsong = 0; subsong < count; ++subsong) {
            openmpt_module_select_subsong(state->module, subsong);
            state->subsong_ms.push_back(duration_ms(state->module));
        }
    } catch (const std::bad_alloc &) {
        return false;
    }
    openmpt_module_select_subsong(state->module, 0);
    return true;
}

void configure(const decoder_render &render) {
    configured = render;
    for (openmpt_state *state : live_modules) {
        state->render.resampling = render.resampling;
        apply_mixer(state->module, render.resampling, state->volume);
    }
}

// Loads log nothing: the program reports a refused file itself.
decoder_module *load(const unsigned char *data, size_t size) {
    openmpt_state *state = new (std::nothrow) openmpt_state;
    if (state == nullptr)
        return nullptr;
    state->extended = openmpt_module_ext_create_from_memory(data, size, openmpt_log_func_silent,
                                                            nullptr, openmpt_error_func_ignore,
                                                            nullptr, nullptr, nullptr, nullptr);
    if (state->extended == nullptr) {
        delete state;
        return nullptr;
    }
    state->module = openmpt_module_ext_get_module(state->extended);
    // Without the interface the module still plays; muting is then refused.
    if (openmpt_module_ext_get_interface(state->extended, LIBOPENMPT_EXT_C_INTERFACE_INTERACTIVE,
                                         &state->interactive, sizeof state->interactive) == 0)
        state->interactive = {};
    state->render = configured;
    openmpt_module_set_repeat_count(state->module, configured.format.loops);
    apply_mixer(state->module, configured.resampling, state->volume);
    if (!measure_subsongs(state)) {
        openmpt_module_ext_destroy(state->extended);
        delete state;
        return nullptr;
    }
    state->title = metadata(state->module, "title");
    // The program's messages end their lines in CR, as the formats store them.
    state->message = metadata(state->module, "message_raw");
    state->has_message = !state->message.empty();
    std::replace(state->message.begin(), state->message.end(), '\n', '\r');
    try {
        live_modules.push_back(state);
    } catch (const std::bad_alloc &) {
        openmpt_module_ext_destroy(state->extended);
        delete state;
        return nullptr;
    }
    return reinterpret_cast<decoder_module *>(state);
}

void unload(decoder_module *module) {
    openmpt_state *state = state_of(module);
    live_modules.erase(std::remove(live_modules.begin(), live_modules.end(), state),
                       live_modules.end());
    openmpt_module_ext_destroy(state->extended);
    delete state;
}

// The library ramps volume changes over a span that depends on where its reads begin: it
// is always asked for whole blocks of this many frames, so a song renders to the same
// samples whatever sizes the program reads in (playing, exporting, a reference render).
constexpr size_t BLOCK_FRAMES = 1024;

int library_tempo(openmpt_module *module) {
#if OPENMPT_API_VERSION >= 0x00070000
    return static_cast<int>(openmpt_module_get_current_tempo2(module));
#else
    return openmpt_module_get_current_tempo(module);
#endif
}

// Renders the next block into the module's pending samples; false at the song's end.
bool render_block(openmpt_state *state) {
    // The song ends once it has played loops + 1 times; repeats from a later restart are
    // shorter, so a song that restarts there is only ever thought to end late.
    const int32_t loops = state->render.format.loops;
    const bool past_end =
        loops >= 0 && openmpt_module_get_position_seconds(state->module) >=
                          openmpt_module_get_duration_seconds(state->module) * (loops + 1.0);
    if (!past_end) {
        state->block_known = true;
        state->block_order = openmpt_module_get_current_order(state->module);
        state->block_pattern = openmpt_module_get_current_pattern(state->module);
        state->block_row = openmpt_module_get_current_row(state->module);
        state->block_tempo = library_tempo(state->module);
    }
    const decoder_format &format = state->render.format;
    size_t channels = static_cast<size_t>(format.channels);
    size_t got = 0;
    if (format.bits != 32) {
        state->pending.resize(BLOCK_FRAMES * channels * sizeof(int16_t));
        auto *samples = reinterpret_cast<int16_t *>(state->pending.data());
        got = channels == 1
                  ? openmpt_module_read_mono(state->module, format.rate, BLOCK_FRAMES, samples)
                  : openmpt_module_read_interleaved_stereo(state->module, format.rate, BLOCK_FRAMES,
                                                           samples);
        state->pending.resize(got * channels * sizeof(int16_t));
    } else {
        float floats[BLOCK_FRAMES * 2];
        got = channels == 1
                  ? openmpt_module_read_float_mono(state->module, format.rate, BLOCK_FRAMES, floats)
                  : openmpt_module_read_interleaved_float_stereo(state->module, format.rate,
                                                                 BLOCK_FRAMES, floats);
        state->pending.resize(got * channels * sizeof(int32_t));
        auto *samples = reinterpret_cast<int32_t *>(state->pending.data());
        for (size_t i = 0; i < got * channels; ++i)
            samples[i] = openmpt_float_to_int32(floats[i]);
    }
    state->pending_at = 0;
    state->ended = past_end || got < BLOCK_FRAMES;
    return got > 0;
}

int read_pcm(decoder_module *module, void *buffer, int size) {
    openmpt_state *state = state_of(module);
    const decoder_format &format = state->render.format;
    size_t frame_bytes = static_cast<size_t>(format.channels) * (format.bits == 32 ? 4 : 2);
    size_t wanted = static_cast<size_t>(std::max(size, 0)) / frame_bytes * frame_bytes;
    size_t done = 0;
    while (done < wanted) {
        if (state->pending_at == state->pending.size() && !render_block(state))
            break;
        size_t step = std::min(wanted - done, state->pending.size() - state->pending_at);
        std::memcpy(static_cast<char *>(buffer) + done, state->pending.data() + state->pending_at,
                    step);
        state->pending_at += step;
        done += step;
    }
    return static_cast<int>(done);
}

void set_volume(decoder_module *module, unsigned int volume) {
    openmpt_state *state = state_of(module);
    state->volume = volume;
    apply_mixer(state->module, state->render.resampling, volume);
}

void seek_order(decoder_module *module, int order) {
    openmpt_state *state = state_of(module);
    openmpt_module_set_position_order_row(state->module, order, 0);
    state->pending.clear();
    state->pending_at = 0;
    state->block_known = false;
    state->ended = false;
}

// The library lands on the start of a row near the time asked for, also a later one: it is
// asked for earlier times until it lands at or before it. The frames from there on are
// rendered in whole blocks, as every read renders them, and dropped, so that rendering
// goes on at the very frame asked for.
int32_t seek_ms(decoder_module *module, int32_t milliseconds) {
    openmpt_state *state = state_of(module);
    const decoder_format &format = state->render.format;
    double target = milliseconds / 1000.0;
    auto wanted = static_cast<int64_t>(milliseconds) * format.rate / 1000;
    // The notes sounding at the time go on sounding from there, as in a render from the
    // start. Only here: a seek to an order starts from the library's plain state.
    openmpt_module_ctl_set_boolean(state->module, "seek.sync_samples", 1);
    double landed = openmpt_module_set_position_seconds(state->module, target);
    for (double step = 0.001; std::llround(landed * format.rate) > wanted && step < 2 * target;
         step *= 2)
        landed = openmpt_module_set_position_seconds(state->module, std::max(0.0, target - step));
    openmpt_module_ctl_set_boolean(state->module, "seek.sync_samples", 0);
    state->pending.clear();
    state->pending_at = 0;
    state->block_known = false;
    state->ended = false;
    int64_t skip = wanted - std::llround(landed * format.rate);
    size_t frame_bytes = static_cast<size_t>(format.channels) * (format.bits == 32 ? 4 : 2);
    while (skip > 0) {
        if (!render_block(state))
            return static_cast<int32_t>(
                std::lround(openmpt_module_get_position_seconds(state->module) * 1000.0));
        auto frames = static_cast<int64_t>(state->pending.size() / frame_bytes);
        int64_t dropped = std::min(skip, frames);
        state->pending_at = static_cast<size_t>(dropped) * frame_bytes;
        skip -= dropped;
    }
    return skip < 0 ? static_cast<int32_t>(std::lround(landed * 1000.0)) : milliseconds;
}

// A subsong starts at its own beginning, with nothing of the last one pending.
int select_subsong(decoder_module *module, int subsong) {
    openmpt_state *state = state_of(module);
    int selected = openmpt_module_select_subsong(state->module, subsong);
    state->pending.clear();
    state->pending_at = 0;
    state->block_known = false;
    state->ended = false;
    return selected != 0 ? 1 : 0;
}

// Past the end the order stays the last one played, so that an export told to stop at the
// song's end keeps the library's fade-out as one without a stop does; the pattern has no
// cells, which ends the pattern view.
int current_order(decoder_module *module) {
    const openmpt_state *state = state_of(module);
    return state->block_known ? state->block_order
                              : openmpt_module_get_current_order(state->module);
}

int current_pattern(decoder_module *module) {
    const openmpt_state *state = state_of(module);
    if (state->ended)
        return -1;
    return state->block_known ? state->block_pattern
                              : openmpt_module_get_current_pattern(state->module);
}

int current_row(decoder_module *module) {
    const openmpt_state *state = state_of(module);
    return state->block_known ? state->block_row : openmpt_module_get_current_row(state->module);
}

int current_tempo(decoder_module *module) {
    const openmpt_state *state = state_of(module);
    return state->block_known ? state->block_tempo : library_tempo(state->module);
}

const char *name_text(decoder_module *module) {
    return state_of(module)->title.c_str();
}

char *message(decoder_module *module) {
    openmpt_state *state = state_of(module);
    return state->has_message ? state->message.data() : nullptr;
}

// The library names formats by their file extension; the program knows them by
// libmodplug's type bits.
struct type_row {
    const char *name;
    int32_t bit;
};
constexpr type_row TYPE_BITS[] = {
    {"mod", 0x01},
    {"s3m", 0x02},
    {"xm", 0x04},
    {"med", 0x08},
    {"mtm", 0x10},
    {"it", 0x20},
    {"mptm", 0x20},
    {"669", 0x40},
    {"ult", 0x80},
    {"stm", 0x100},
    {"far", 0x200},
    {"amf", 0x800},
    {"ams", 0x1000},
    {"dsm", 0x2000},
    {"mdl", 0x4000},
    {"okt", 0x8000},
    {"dmf", 0x20000},
    {"ptm", 0x40000},
    {"dbm", 0x80000},
    {"mt2", 0x100000},
    {"psm", 0x400000},
    {"j2b", 0x800000},
    {"umx", static_cast<int32_t>(0x80000000u)},
    {nullptr, 0},
};

int32_t type(decoder_module *module) {
    std::string name = metadata(handle_of(module), "type");
    for (const type_row *row = TYPE_BITS; row->name != nullptr; ++row)
        if (name == row->name)
            return row->bit;
    return 0;
}

// The library's duration is exact: the time the song plays until it ends or repeats.
int32_t length_ms(decoder_module *module) {
    return duration_ms(handle_of(module));
}

int subsong_count(decoder_module *module) {
    return std::max<int>(1, static_cast<int>(state_of(module)->subsong_ms.size()));
}

int32_t subsong_length_ms(decoder_module *module, int subsong) {
    const std::vector<int32_t> &lengths = state_of(module)->subsong_ms;
    return lengths.empty() ? duration_ms(handle_of(module)) : lengths[static_cast<size_t>(subsong)];
}

unsigned int channel_count(decoder_module *module) {
    return static_cast<unsigned>(openmpt_module_get_num_channels(handle_of(module)));
}

unsigned int sample_count(decoder_module *module) {
    return static_cast<unsigned>(openmpt_module_get_num_samples(handle_of(module)));
}

unsigned int instrument_count(decoder_module *module) {
    return static_cast<unsigned>(openmpt_module_get_num_instruments(handle_of(module)));
}

unsigned int order_count(decoder_module *module) {
    return static_cast<unsigned>(openmpt_module_get_num_orders(handle_of(module)));
}

unsigned int stored_pattern_count(decoder_module *module) {
    return static_cast<unsigned>(openmpt_module_get_num_patterns(handle_of(module)));
}

unsigned int copy_name(const char *name, char *destination) {
    size_t length = name != nullptr ? std::strlen(name) : 0;
    if (length != 0)
        std::memcpy(destination, name, length);
    destination[length] = '\0';
    openmpt_free_string(name);
    return static_cast<unsigned>(length);
}

// The library counts from 0, the program from 1.
unsigned int sample_name(decoder_module *module, unsigned int number, char *destination) {
    return copy_name(
        openmpt_module_get_sample_name(handle_of(module), static_cast<int32_t>(number) - 1),
        destination);
}

unsigned int instrument_name(decoder_module *module, unsigned int number, char *destination) {
    return copy_name(
        openmpt_module_get_instrument_name(handle_of(module), static_cast<int32_t>(number) - 1),
        destination);
}

// The library answers 0 rows for a pattern the file does not hold.
int pattern_rows(decoder_module *module, int pattern) {
    int32_t rows = openmpt_module_get_pattern_num_rows(handle_of(module), pattern);
    return rows > 0 ? rows : -1;
}

// The library's notes, volume commands and first 32 effects are numbered as libmodplug's.
decoder_cell pattern_cell(decoder_module *module, int pattern, int row, int channel) {
    openmpt_module *handle = handle_of(module);
    auto command = [&](int which) {
        return openmpt_module_get_pattern_row_channel_command(handle, pattern, row, channel, which);
    };
    uint8_t note = command(OPENMPT_MODULE_COMMAND_NOTE);
    // 251 and 252 carry a plugin's parameter (OpenMPT's own format), not a note.
    if (note == 251 || note == 252)
        note = 0;
    return {note,
            command(OPENMPT_MODULE_COMMAND_INSTRUMENT),
            command(OPENMPT_MODULE_COMMAND_VOLUMEEFFECT),
            command(OPENMPT_MODULE_COMMAND_EFFECT),
            command(OPENMPT_MODULE_COMMAND_VOLUME),
            command(OPENMPT_MODULE_COMMAND_PARAMETER)};
}

int mute_channel(decoder_module *module, int channel, int muted) {
    openmpt_state *state = state_of(module);
    auto set = state->interactive.set_channel_mute_status;
    return set != nullptr && set(state->extended, channel, muted) != 0 ? 1 : 0;
}

int mute_instrument(decoder_module *module, int instrument, int muted) {
    openmpt_state *state = state_of(module);
    auto set = state->interactive.set_instrument_mute_status;
    return set != nullptr && set(state->extended, instrument, muted) != 0 ? 1 : 0;
}

// The library's level of the channel's voices at the last read, over both sides.
float channel_meter(decoder_module *module, int channel) {
    openmpt_module *handle = handle_of(module);
    float level = std::max(openmpt_module_get_current_channel_vu_left(handle, channel),
                           openmpt_module_get_current_channel_vu_right(handle, channel));
    return std::clamp(level, 0.0f, 1.0f);
}

} // namespace

int32_t openmpt_gain_millibel(unsigned int volume) {
    return static_cast<int32_t>(std::lround(2000.0 * std::log10(std::max(volume, 1u) / 128.0)));
}

int32_t openmpt_filter_length(int32_t resampling) {
    constexpr int32_t LENGTHS[] = {1, 2, 4, 8};
    return LENGTHS[std::clamp(resampling, 0, 3)];
}

int32_t openmpt_float_to_int32(float sample) {
    double scaled = std::nearbyint(static_cast<double>(sample) * 2147483648.0);
    if (scaled >= 2147483647.0)
        return INT32_MAX;
    if (scaled <= -2147483648.0)
        return INT32_MIN;
    return static_cast<int32_t>(scaled);
}

const char *openmpt_version_text() {
    static std::string version;
    if (version.empty()) {
        const char *text = openmpt_get_string("library_version");
        version = std::string("libopenmpt ") + (text != nullptr ? text : "");
        openmpt_free_string(text);
    }
    return version.c_str();
}

const decoder_ops decoder_openmpt = {
    .name = "openmpt",
    .library_version = openmpt_version_text,
    // Noise reduction, reverb, megabass and surround are libmodplug's own.
    .mixer_effects = 0,
    .configure = configure,
    .load = load,
    .unload = unload,
    .apply_format = nullptr,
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
    .subsong_count = subsong_count,
    .select_subsong = select_subsong,
    .subsong_length_ms = subsong_length_ms,
    .mute_channel = mute_channel,
    .mute_instrument = mute_instrument,
    .channel_meter = channel_meter,
};

openmpt_module *openmpt_handle(decoder_module *module) {
    return handle_of(module);
}
