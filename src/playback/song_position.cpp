#include "playback/song_position.h"

#include "console/log.h"
#include "playback/audio_output.h"
#include "playback/decoder_settings.h"
#include "playback/module_facts.h"
#include "playback/module_loader.h"
#include "playback/module_state.h"
#include "settings/subsong_choice.h"
#include "settings/time_range.h"

namespace {

// The range armed for the command line's playback: whether its start is still to be
// sought, and the frames left before its end (counting only while limited).
bool start_pending = false;
bool end_limited = false;
uint64_t frames_left = 0;

} // namespace

int select_chosen_subsong(decoder_module *module) {
    if (chosen_subsong <= 0 || current_decoder->select_subsong == nullptr)
        return chosen_subsong <= 1 ? 1 : 0;
    return current_decoder->select_subsong(module, chosen_subsong - 1);
}

int chosen_subsong_fits() {
    if (chosen_subsong <= 1)
        return 1;
    if (current_decoder->select_subsong == nullptr) {
        log_error("%s\n", SUBSONGS_NEED_OPENMPT);
        return 0;
    }
    int count = module_subsong_count();
    if (chosen_subsong <= count)
        return 1;
    log_error("subsong %d: the song has %d subsong%s\n", static_cast<int>(chosen_subsong), count,
              count == 1 ? "" : "s");
    return 0;
}

namespace {

// Puts module at order, or at its chosen subsong's start for order 0.
void seek_start_of(decoder_module *module, int order) {
    // A subsong begins at an order of its own, which selecting it again goes back to.
    if (order == 0 && chosen_subsong > 0 && current_decoder->select_subsong != nullptr)
        select_chosen_subsong(module);
    else
        current_decoder->seek_order(module, order);
}

int seek_time_of(decoder_module *module, int64_t milliseconds) {
    if (current_decoder->seek_ms == nullptr)
        return 0;
    int64_t clamped = milliseconds < MAX_TIME_MS ? milliseconds : MAX_TIME_MS;
    current_decoder->seek_ms(module, static_cast<int32_t>(clamped));
    return 1;
}

} // namespace

void seek_song_start(int order) {
    seek_start_of(loaded_module, order);
}

int seek_song_time(int64_t milliseconds) {
    if (!seek_time_of(loaded_module, milliseconds))
        return 0;
    // The decoder's own order counts from here on, not one sought before.
    module_rendering_starts();
    return 1;
}

void seek_copy_start(decoder_module *module, int order) {
    seek_start_of(module, order);
    if (range_from_ms >= 0)
        seek_time_of(module, range_from_ms);
}

void arm_playback_range() {
    start_pending = range_from_ms >= 0;
    end_limited = range_to_ms >= 0;
}

void playback_range_starts() {
    if (start_pending) {
        seek_song_start(0);
        seek_song_time(range_from_ms);
        start_pending = false;
        // The status line tells the song's time, which here is the range's start.
        bytes_played = time_to_frames(range_from_ms, loaded_format.rate) *
                       static_cast<uint64_t>(loaded_format.channels * loaded_format.bits / 8);
    }
    if (end_limited)
        frames_left = range_frame_count(loaded_format.rate);
}

int playback_range_take(int size, int frame_bytes) {
    if (!end_limited || size <= 0)
        return size;
    auto frames = static_cast<uint64_t>(size / frame_bytes);
    if (frames > frames_left)
        frames = frames_left;
    frames_left -= frames;
    if (frames == 0)
        end_limited = false; // the next playback, one of the shell's, is not limited
    return static_cast<int>(frames) * frame_bytes;
}
