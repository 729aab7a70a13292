#include "playback/audio_output.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "playback/decoder_settings.h"
#include "playback/module_facts.h"
#include "playback/module_loader.h"
#include "playback/module_state.h"
#include "playback/song_position.h"
#include "settings/setting_table.h"
#include "settings/settings.h"

ao_device *audio_device = nullptr;
int audio_active = 0;
uint64_t bytes_played = 0;
int sample_bits = 0;
unsigned char mix_buffer[MIX_BUFFER_SIZE];
const char *driver_name = nullptr;

namespace {

char open_failure[160];

[[gnu::format(printf, 1, 2)]] void set_open_failure(const char *format, ...) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(open_failure, sizeof open_failure, format, args);
    va_end(args);
}

const char *ao_error_text(int error_number) {
    switch (error_number) {
    case AO_ENODRIVER:
        return "no such driver";
    case AO_ENOTLIVE:
        return "not a live output driver (it writes files)";
    case AO_EBADOPTION:
        return "a driver option has a bad value";
    case AO_EOPENDEVICE:
        return "the device cannot be opened (no sound card, or the sound server is not running)";
    case AO_EBADFORMAT:
        return "the device does not take this sample format";
    default:
        return "the driver failed";
    }
}

// How much sound the device may hold ahead of the loop, in milliseconds: enough that a busy
// moment of the machine never runs it dry and that the sound server wakes seldom for it,
// little enough that a pause, which lets what is buffered play out, still comes at once.
constexpr const char *DEVICE_BUFFER_MSEC = "80";
constexpr const char *PULSE_LATENCY = "PULSE_LATENCY_MSEC";

// libao's PulseAudio driver asks the server for 20 ms unless told otherwise, which keeps
// the server busy and leaves no room for a slow moment; its "buffer_time" option cannot
// help, as it overflows above about 48 ms at 44.1 kHz (microseconds times the rate in an
// int). libpulse itself reads PULSE_LATENCY_MSEC when a stream connects, which is within
// the open. A value the user set is theirs; ours is gone again after the open, so that the
// shell's commands do not inherit it. Returns 1 when it was set.
int set_pulse_latency(int driver) {
    ao_info *info = ao_driver_info(driver);
    if (info == nullptr || std::strcmp(info->short_name, "pulse") != 0)
        return 0;
    return std::getenv(PULSE_LATENCY) == nullptr &&
           setenv(PULSE_LATENCY, DEVICE_BUFFER_MSEC, 0) == 0;
}

ao_device *open_live_device(int driver, ao_sample_format *format) {
    int latency_set = set_pulse_latency(driver);
    ao_device *device = ao_open_live(driver, format, nullptr);
    int open_error = errno;
    if (latency_set)
        unsetenv(PULSE_LATENCY);
    errno = open_error;
    return device;
}

} // namespace

void apply_master_volume() {
    const setting_row &volume = setting_table[SETTING_VOLUME];
    module_set_volume(static_cast<unsigned>(setting_clamp(volume, settings.master_volume)));
}

void update_decoder_settings() {
    push_decoder_settings();
    reload_module();
    apply_master_volume();
}

void apply_decoder_settings() {
    update_decoder_settings();
    module_rendering_starts();
}

int open_audio_output() {
    int driver = driver_name != nullptr ? ao_driver_id(driver_name) : ao_default_driver_id();
    if (driver < 0) {
        if (driver_name != nullptr)
            set_open_failure("%s: no such libao driver", driver_name);
        else
            set_open_failure("no default libao driver could be found");
        return 0;
    }
    sample_bits = 16;
    update_decoder_settings();
    // The device takes what the decoder renders, also when a reload could not change it.
    ao_sample_format format{};
    format.bits = loaded_format.bits;
    format.rate = loaded_format.rate;
    format.channels = loaded_format.channels;
    format.byte_format = AO_FMT_NATIVE;
    format.matrix = nullptr;
    errno = 0;
    audio_device = open_live_device(driver, &format);
    if (audio_device == nullptr) {
        ao_info *info = ao_driver_info(driver);
        set_open_failure("%s: %s", info != nullptr ? info->short_name : "?", ao_error_text(errno));
        return 0;
    }
    module_rendering_starts();
    audio_active = 1;
    return 1;
}

void close_audio_output() {
    if (audio_active) {
        ao_close(audio_device);
        audio_active = 0;
    }
    ao_shutdown();
}

void play_chunk() {
    if (audio_active && !play_next_chunk()) {
        ao_close(audio_device);
        audio_active = 0;
    }
}

int play_next_chunk() {
    int rendered = playback_range_take(module_read(mix_buffer, MIX_BUFFER_SIZE),
                                       loaded_format.channels * loaded_format.bits / 8);
    if (rendered <= 0)
        return 0;
    // Always the whole buffer; the tail of a short last chunk would still hold the
    // previous chunk's sound, so it is silenced.
    if (rendered < MIX_BUFFER_SIZE)
        std::memset(mix_buffer + rendered, 0, MIX_BUFFER_SIZE - rendered);
    ao_play(audio_device, reinterpret_cast<char *>(mix_buffer), MIX_BUFFER_SIZE);
    bytes_played += MIX_BUFFER_SIZE;
    return 1;
}

const char *audio_open_failure() {
    return open_failure;
}
