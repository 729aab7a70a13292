#include "library/song_list.h"

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <random>

#include "playback/audio_output.h"
#include "playback/channel_meters.h"
#include "playback/module_loader.h"
#include "playback/play_loop.h"
#include "playback/song_position.h"
#include "tables/info_table.h"

namespace {

// Where the list stands: the order songs play in, which of them failed to load, and the
// way the last key moved.
struct list_walk {
    const std::vector<song_entry> &songs;
    const song_list_options &options;
    std::vector<size_t> order;
    std::vector<char> failed;
    size_t usable;
    long position = 0;
    int direction = 1;

    list_walk(const std::vector<song_entry> &list, const song_list_options &how)
        : songs(list), options(how), failed(list.size(), 0), usable(list.size()) {
        deal();
    }

    long size() const { return static_cast<long>(songs.size()); }

    void deal() {
        if (options.shuffle) {
            order = shuffled_positions(songs.size());
        } else {
            order.resize(songs.size());
            std::iota(order.begin(), order.end(), 0);
        }
    }

    // One step the way direction says; past the end the list ends, or starts a new round
    // when it repeats. Going back past the first song turns forward again.
    void step() {
        position += direction;
        if (position >= size() && options.repeat) {
            deal();
            position = 0;
        } else if (position < 0) {
            position = options.repeat ? size() - 1 : 0;
            if (!options.repeat)
                direction = 1;
        }
    }

    bool at_end() const { return position >= size() || usable == 0; }
};

// Loads the song at the walk's position and shows its table. 0 when it does not load.
int load_song(list_walk &walk) {
    size_t index = walk.order[static_cast<size_t>(walk.position)];
    if (walk.failed[index])
        return 0;
    const song_entry &song = walk.songs[index];
    // A song without the chosen subsong is reported and skipped as one that does not load.
    if (open_module_reported(song.path.c_str(), song.report_refusal) && chosen_subsong_fits()) {
        show_info_table();
        return 1;
    }
    walk.failed[index] = 1;
    --walk.usable;
    return 0;
}

// The song just loaded onto the device, opened for the first song and kept for the
// others; a stop at the pause menu has closed it, and it is opened anew. 0 when it
// cannot be opened (reported).
int start_song(bool &device_open) {
    if (device_open && audio_active) {
        apply_decoder_settings();
        bytes_played = 0;
        playback_range_starts();
        return 1;
    }
    if (device_open)
        ao_shutdown();
    device_open = start_playback() != 0;
    return device_open ? 1 : 0;
}

int song_flags(const list_walk &walk) {
    int flags = walk.size() > 1 ? SONG_OF_LIST : 0;
    if (walk.position > 0 || walk.options.repeat)
        flags |= SONG_HAS_PREVIOUS;
    if (walk.options.quiet)
        flags |= SONG_NO_KEYS;
    return flags;
}

} // namespace

std::vector<size_t> shuffled_positions(size_t count) {
    std::vector<size_t> positions(count);
    std::iota(positions.begin(), positions.end(), 0);
    std::random_device seed;
    std::mt19937 generator(seed());
    std::shuffle(positions.begin(), positions.end(), generator);
    return positions;
}

int play_song_list(const std::vector<song_entry> &songs, const song_list_options &options) {
    list_walk walk(songs, options);
    bool device_open = false;
    int loaded = 0;
    while (!walk.at_end()) {
        if (!load_song(walk)) {
            walk.step();
            continue;
        }
        ++loaded;
        if (options.ranged)
            arm_playback_range();
        if (!start_song(device_open))
            break;
        if (!options.quiet)
            print_playing_notice();
        play_end end = play_song(song_flags(walk));
        channel_meters_end();
        if (!options.quiet)
            std::putchar('\n');
        if (end == PLAY_LOST) {
            device_open = false;
            ao_shutdown();
            break;
        }
        if (end == PLAY_QUIT)
            break;
        walk.direction = end == PLAY_PREVIOUS ? -1 : 1;
        if ((end == PLAY_ENDED || end == PLAY_STOPPED) && options.after_song != nullptr &&
            !options.after_song())
            break;
        walk.step();
    }
    if (device_open)
        close_audio_output();
    return loaded;
}
