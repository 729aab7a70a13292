/*
 * Renders a module with libopenmpt into raw sample bytes, apart from the program's own engine. The
 * bytes are loaded silently into an extended module, and optional channel and instrument mutes go
 * through its interactive interface. Render parameters and a start position are set, then fixed
 * blocks are read until the library returns no frames. Float reads are converted to int32 by
 * to_int32 before being appended.
 */
#include "openmpt_reference.h"

#include <cmath>
#include <cstring>
#include <vector>

#include <libopenmpt/libopenmpt.h>
#include <libopenmpt/libopenmpt_ext.h>

namespace {

// Full scale 1.0 is 2^31; the library's float output may pass it, and is clipped there.
int32_t to_int32(float sample) {
    // Scales so that 1.0 maps to 2^31 and rounds in the current rounding mode; 0.5 becomes
    // 1073741824.
    double scaled = std::nearbyint(static_cast<double>(sample) * 2147483648.0);
    // 1.0 itself gives 2147483648, one past the int32 maximum, and is clipped to 2147483647; -1.0
    // stays at -2147483648.
    if (scaled > 2147483647.0)
        scaled = 2147483647.0;
    if (scaled < -2147483648.0)
        scaled = -2147483648.0;
    return static_cast<int32_t>(scaled);
}

} // namespace

std::string openmpt_reference_render(const std::string &bytes,
                                     const openmpt_reference_settings &wanted) {
    openmpt_module_ext *extended =
        openmpt_module_ext_create_from_memory(bytes.data(), bytes.size(), openmpt_log_func_silent,
                                              nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    std::string out;
    // A module the library refuses yields the empty string.
    if (extended == nullptr)
        return out;
    openmpt_module *module = openmpt_module_ext_get_module(extended);
    openmpt_module_ext_interface_interactive interactive{};
    // The interactive interface is requested only when some mute bit is set.
    if (wanted.muted_channels != 0 || wanted.muted_instruments != 0) {
        // A zero return means the interface is unavailable; the render then gives up with an empty
        // result rather than render without the mutes.
        if (openmpt_module_ext_get_interface(extended, LIBOPENMPT_EXT_C_INTERFACE_INTERACTIVE,
                                             &interactive, sizeof interactive) == 0) {
            openmpt_module_ext_destroy(extended);
            return out;
        }
        // Each set bit n is passed as index n as it stands, so bits 0 and 5 of muted_channels mute
        // channels 0 and 5.
        for (int32_t bit = 0; bit < 64; ++bit) {
            if ((wanted.muted_channels >> bit & 1) != 0)
                interactive.set_channel_mute_status(extended, bit, 1);
            if ((wanted.muted_instruments >> bit & 1) != 0)
                interactive.set_instrument_mute_status(extended, bit, 1);
        }
    }
    openmpt_module_set_repeat_count(module, wanted.repeat_count);
    openmpt_module_set_render_param(module, OPENMPT_MODULE_RENDER_INTERPOLATIONFILTER_LENGTH,
                                    wanted.filter_length);
    // Stereo separation is fixed at 100 percent whatever the settings hold.
    openmpt_module_set_render_param(module, OPENMPT_MODULE_RENDER_STEREOSEPARATION_PERCENT, 100);
    openmpt_module_set_render_param(module, OPENMPT_MODULE_RENDER_MASTERGAIN_MILLIBEL,
                                    wanted.gain_millibel);
    // With dither off, the int16 reads carry no dither noise.
    openmpt_module_ctl_set_integer(module, "dither", 0);
    // Seeks to row 0 of that order; a negative start_order leaves the module at its start.
    if (wanted.start_order >= 0)
        openmpt_module_set_position_order_row(module, wanted.start_order, 0);
    // The engine's blocks: the library's volume ramps depend on where reads begin.
    constexpr size_t FRAMES = 1024;
    // Sized for stereo; mono reads use only the first half.
    std::vector<int16_t> shorts(FRAMES * 2);
    std::vector<float> floats(FRAMES * 2);
    std::vector<int32_t> ints(FRAMES * 2);
    for (;;) {
        size_t got = 0;
        const char *data = nullptr;
        size_t sample_size = 0;
        // Any value but 16 takes the float path.
        if (wanted.bits == 16) {
            got = wanted.channels == 1
                      ? openmpt_module_read_mono(module, wanted.rate, FRAMES, shorts.data())
                      : openmpt_module_read_interleaved_stereo(module, wanted.rate, FRAMES,
                                                               shorts.data());
            data = reinterpret_cast<const char *>(shorts.data());
            sample_size = 2;
        } else {
            got = wanted.channels == 1
                      ? openmpt_module_read_float_mono(module, wanted.rate, FRAMES, floats.data())
                      : openmpt_module_read_interleaved_float_stereo(module, wanted.rate, FRAMES,
                                                                     floats.data());
            // Only got * channels samples are converted; the rest of ints keeps older values that
            // are never appended.
            for (size_t i = 0; i < got * static_cast<size_t>(wanted.channels); ++i)
                ints[i] = to_int32(floats[i]);
            data = reinterpret_cast<const char *>(ints.data());
            sample_size = 4;
        }
        // Zero frames marks the end; the test comes after the read and conversion, which then
        // touch nothing.
        if (got == 0)
            break;
        // One stereo int16 block of 1024 frames appends 1024 * 2 * 2 = 4096 bytes.
        out.append(data, got * sample_size * static_cast<size_t>(wanted.channels));
    }
    // module came from extended and is released only through it.
    openmpt_module_ext_destroy(extended);
    return out;
}
