#include "export/render_loop.h"

#include <cinttypes>
#include <cstdarg>
#include <cstdio>

#include "console/log.h"
#include "console/program_exit.h"
#include "playback/audio_output.h"
#include "playback/decoder_settings.h"
#include "playback/module_copy.h"
#include "playback/module_facts.h"
#include "playback/module_loader.h"
#include "playback/module_state.h"
#include "playback/song_position.h"
#include "settings/render_options.h"
#include "settings/time_range.h"

namespace {

// What a song that does end may take beyond the decoder's own estimate of its length,
// which misses songs whose jumps it cannot follow.
constexpr uint64_t LENGTH_ESTIMATE_FACTOR = 4;
constexpr uint64_t SPARE_SECONDS = 600;

// Each export renders its chunks into one buffer of its own: nothing is allocated per
// chunk, and renders on several threads share nothing.
constexpr int MAX_CHUNK_BYTES = 65536;

// The most frames a song may render before it counts as one that never ends.
uint64_t endless_bound_frames(int32_t reported_ms) {
    auto length_ms = static_cast<uint64_t>(reported_ms > 0 ? reported_ms : 0);
    uint64_t loops = loop_count > 0 ? static_cast<uint64_t>(loop_count) : 0;
    uint64_t seconds = (loops + 1) * LENGTH_ESTIMATE_FACTOR * length_ms / 1000 + SPARE_SECONDS;
    return seconds * static_cast<uint64_t>(loaded_format.rate);
}

// The reads of the loaded module, or of a source's module.
int read_chunk(const render_job &job, void *buffer) {
    return job.source != nullptr ? module_copy_read(job.source->module, buffer, job.chunk_bytes)
                                 : module_read(buffer, job.chunk_bytes);
}

bool reached_stop_order(const render_job &job) {
    if (job.source == nullptr)
        return module_reached_stop_order() != 0;
    return stop_order > 0 && module_copy_order(job.source->module) >= stop_order;
}

bool any_sound(const unsigned char *bytes, size_t size) {
    for (size_t i = 0; i < size; ++i)
        if (bytes[i] != 0)
            return true;
    return false;
}

} // namespace

export_start::export_start(render_source *rendered) : source(rendered) {
    if (source == nullptr)
        interrupts.emplace();
}

int export_start::guards_pass(const char *path) const {
    return source != nullptr ? 1 : export_may_write(path);
}

int export_start::prepare(int bits, int32_t rate) const {
    return source != nullptr ? 1 : render_prepare(bits, rate);
}

void export_start::say(const char *format, ...) const {
    if (source != nullptr)
        return;
    va_list arguments;
    va_start(arguments, format);
    log_info_v(format, arguments);
    va_end(arguments);
}

export_start::progress_count export_start::progress(progress_count bytes) const {
    return source != nullptr ? nullptr : bytes;
}

int export_start::has_audio(int written) const {
    return written != 0 && (source == nullptr || source->audible) ? 1 : 0;
}

int render_end(export_file &file, int finished, int rendered, int has_audio) {
    bool whole = has_audio != 0 || rendered == RENDER_INTERRUPTED;
    if (!export_file_close(file, finished != 0 && whole ? 1 : 0))
        return 0;
    return whole && rendered != RENDER_CUT ? 1 : 0;
}

void render_time_text(uint64_t frames, int32_t rate, char (&text)[32]) {
    uint64_t seconds = rate > 0 ? frames / static_cast<uint64_t>(rate) : 0;
    std::snprintf(text, sizeof text, "%" PRIu64 ":%02u:%02u", seconds / 3600,
                  static_cast<unsigned>(seconds / 60 % 60), static_cast<unsigned>(seconds % 60));
}

int render_prepare(int bits, int32_t rate) {
    sample_bits = bits;
    render_rate = rate;
    // A rebuild refused for want of memory is reported; the old module then renders on,
    // where its format is the one asked for.
    restart_module();
    apply_master_volume();
    // Later loads render at the settings' rate again; this module keeps the asked one.
    render_rate = 0;
    if (loaded_format.bits != bits || (rate != 0 && loaded_format.rate != rate))
        return 0;
    // The decoder ignores a seek past the last order and would render the whole song.
    if (static_cast<int64_t>(start_order) >= module_order_count())
        return 0;
    module_rendering_starts();
    seek_song_start(static_cast<int>(start_order));
    if (range_from_ms >= 0)
        seek_song_time(range_from_ms);
    return 1;
}

int render_run(const render_job &job) {
    auto frame_bytes = static_cast<uint64_t>(job.sample_bytes * loaded_format.channels);
    uint64_t endless_bound = endless_bound_frames(
        job.source != nullptr ? module_copy_length_ms(job.source->module) : module_length_ms());
    // A time range ends at its very frame, whatever the chunk holds.
    uint64_t range_frames = range_frame_count(loaded_format.rate);
    // On the stack: no allocation that could fail once memory runs short.
    int32_t chunk_buffer[MAX_CHUNK_BYTES / sizeof(int32_t)];
    uint64_t frames = 0;
    fade_line fade;
    fade_open(fade, fade_frames_at(loaded_format.rate), loaded_format.channels, job.sample_bytes);
    auto *bytes = reinterpret_cast<unsigned char *>(chunk_buffer);
    int result = RENDER_DONE;
    for (;;) {
        if (exit_signal_number != 0) {
            result = RENDER_INTERRUPTED;
            break;
        }
        int got = read_chunk(job, chunk_buffer);
        if (got <= 0)
            break;
        if (got % job.sample_bytes != 0) {
            log_error("read error!\n");
            break;
        }
        auto size = static_cast<uint64_t>(got);
        bool range_ends = range_frames != 0 && frames + size / frame_bytes >= range_frames;
        if (range_ends)
            size = (range_frames - frames) * frame_bytes;
        if (job.source != nullptr && !job.source->audible)
            job.source->audible = any_sound(bytes, static_cast<size_t>(size));
        // Only whole frames up to the format's limit go into the file.
        bool at_limit = job.frame_limit != 0 && frames + size / frame_bytes > job.frame_limit;
        if (at_limit)
            size = (job.frame_limit - frames) * frame_bytes;
        if (!fade_push(fade, bytes, static_cast<size_t>(size), job.sink, job.context))
            return RENDER_FAILED;
        frames += size / frame_bytes;
        if (job.progress_bytes != nullptr) {
            // The line ends in '\r', not '\n': line-buffered standard output would hold it.
            log_info("%lu bytes written  \r",
                     static_cast<unsigned long>(job.progress_bytes(job.context)));
            std::fflush(stdout);
        }
        char time[32];
        if (at_limit) {
            render_time_text(frames, loaded_format.rate, time);
            log_error("a %s file holds at most 4 GiB: stopped after %s; FLAC or raw PCM "
                      "take longer songs\n",
                      job.format_name, time);
            result = RENDER_CUT;
            break;
        }
        if (range_ends || reached_stop_order(job))
            break;
        if (frames >= endless_bound) {
            render_time_text(frames, loaded_format.rate, time);
            log_warning("the song does not end: stopped after %s\n", time);
            result = RENDER_CUT;
            break;
        }
    }
    // An interrupted or stopped export is faded and finished like a whole one.
    if (!fade_finish(fade, job.sink, job.context))
        return RENDER_FAILED;
    if (job.source != nullptr && result == RENDER_DONE)
        job.source->rendered = true;
    return result;
}
