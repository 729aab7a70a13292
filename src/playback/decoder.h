#pragma once
// The decoders the program can render modules with, behind one struct of operations, as
// input plugins are: everything above the engines asks current_decoder, never a decoder
// library. Operations an engine cannot do are null pointers, asked before use.

#include <cstddef>
#include <cstdint>
#include <string>

/// One engine's module. Opaque: only the engine that built it looks inside.
struct decoder_module;

/// The output format a module renders in, and the loop count it was loaded with.
struct decoder_format {
    int32_t rate;
    int32_t channels; ///< 1 or 2
    int32_t bits;     ///< 16 or 32, signed native-endian samples
    int32_t loops;    ///< how often a song that jumps back follows the jump; -1 for ever
    bool operator==(const decoder_format &) const = default;
};

/// Everything a module is rendered with: the format and the mixer's settings.
struct decoder_render {
    decoder_format format;
    int32_t resampling;   ///< 0 none, 1 linear, 2 spline, 3 FIR filter
    int32_t effect_flags; ///< the settings record's EFFECT_* bits
    int32_t reverb_depth;
    int32_t reverb_delay;
    int32_t bass_amount;
    int32_t bass_range;
    int32_t surround_depth;
    int32_t surround_delay;
};

/// One cell of a pattern. Notes: 0 none, 1..120 from C-0 up, 253 fade, 254 cut, 255 off.
struct decoder_cell {
    uint8_t note;
    uint8_t instrument;
    uint8_t volume_effect;
    uint8_t effect;
    uint8_t volume;
    uint8_t parameter;
};

/// An engine. Every operation taking a module needs one this engine built.
struct decoder_ops {
    const char *name; ///< what the user calls the engine
    /// The library the engine calls and its version, as "libmodplug 0.8.9.0".
    const char *(*library_version)();
    /// The settings' EFFECT_* bits the engine's mixer has; others are left out of renders.
    int32_t mixer_effects;

    /// Makes render the settings of modules loaded from now on. An engine whose mixer is
    /// shared by all its modules applies the mixer settings to the loaded one at once.
    void (*configure)(const decoder_render &render);
    /// The engine's module for data (followed by DECODER_READ_SLACK zero bytes), set up as
    /// configured last; null when the engine refuses the data or memory runs out. Every
    /// load starts from the state a fresh process has, so the same song renders alike.
    decoder_module *(*load)(const unsigned char *data, size_t size);
    void (*unload)(decoder_module *module);
    /// Where an engine keeps one output format for all its modules: makes the one
    /// configured last that of the loaded module too, and clears the mixer's effect state
    /// (reverb, bass, surround) when the format changes. Null where modules own theirs.
    void (*apply_format)();

    /// Renders at most size bytes into buffer; the bytes rendered, 0 at the song's end.
    int (*read)(decoder_module *module, void *buffer, int size);
    /// Sets the master volume, 1..768 with 128 the engine's own level.
    void (*set_volume)(decoder_module *module, unsigned int volume);
    void (*seek_order)(decoder_module *module, int order);
    /// Where rendering stands: order position, pattern, row and tempo.
    int (*current_order)(decoder_module *module);
    int (*current_pattern)(decoder_module *module);
    int (*current_row)(decoder_module *module);
    int (*current_tempo)(decoder_module *module);

    /// The song's name as stored; may be null.
    const char *(*name_text)(decoder_module *module);
    /// The song message, lines ending in CR; null without one. The engine's own copy,
    /// writable, living as long as the module.
    char *(*message)(decoder_module *module);
    /// The file's format: one bit set, bit n for libmodplug's MOD_TYPE_ value 1 << n (MOD
    /// 0, S3M 1, XM 2, IT 5), whichever engine read it.
    int32_t (*type)(decoder_module *module);
    /// The song's length in milliseconds.
    int32_t (*length_ms)(decoder_module *module);
    unsigned int (*channel_count)(decoder_module *module);
    unsigned int (*sample_count)(decoder_module *module);
    unsigned int (*instrument_count)(decoder_module *module);
    /// The number of positions in the order list.
    unsigned int (*order_count)(decoder_module *module);
    /// The number of patterns stored in the file.
    unsigned int (*stored_pattern_count)(decoder_module *module);
    /// Copies the name of sample (instrument) number, from 1, into destination, which must
    /// be far larger than any sane name; returns its length.
    unsigned int (*sample_name)(decoder_module *module, unsigned int number, char *destination);
    unsigned int (*instrument_name)(decoder_module *module, unsigned int number, char *destination);
    /// The rows of pattern, or -1 when the engine has no cells for it.
    int (*pattern_rows)(decoder_module *module, int pattern);
    /// The cell at row and channel (from 0) of pattern, which has cells and that row;
    /// channel below channel_count.
    decoder_cell (*pattern_cell)(decoder_module *module, int pattern, int row, int channel);

    // What an engine may lack: null where it does.

    /// Puts rendering at milliseconds from the start; returns where it landed.
    int32_t (*seek_ms)(decoder_module *module, int32_t milliseconds);
    /// The number of subsongs, and choosing one (from 0); 1 when it was chosen.
    int (*subsong_count)(decoder_module *module);
    int (*select_subsong)(decoder_module *module, int subsong);
    /// The length of subsong (from 0, below subsong_count) in milliseconds.
    int32_t (*subsong_length_ms)(decoder_module *module, int subsong);
    /// Mutes (muted 1) or unmutes a channel or an instrument, from 0; 1 when done.
    int (*mute_channel)(decoder_module *module, int channel, int muted);
    int (*mute_instrument)(decoder_module *module, int instrument, int muted);
    /// The level of a channel, from 0, over the last render: 0 silent to 1 full scale.
    float (*channel_meter)(decoder_module *module, int channel);
};

/// Every engine, the default first; ended by a null row.
extern const decoder_ops *const decoder_engines[];

/// The engine called name, or null.
const decoder_ops *find_decoder_engine(const char *name);

/// The engines' names in table order, as "modplug, openmpt".
std::string decoder_engine_names();

/// One line naming every engine with its library and version, the default marked.
std::string decoder_engine_versions();

/// The engine the program renders with: switched only through switch_module_engine
/// while a module is loaded, as its modules are the engine's own.
extern const decoder_ops *current_decoder;
