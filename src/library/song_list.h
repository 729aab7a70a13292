#pragma once
// Playing a list of module files one after another: each loaded in its turn, announced
// with its information table and played on one audio device, open from the first song to
// the end of the list.

#include <string>
#include <vector>

/// One song of a list.
struct song_entry {
    std::string path;
    /// 1: a file the decoder refuses is reported; 0 for a file that only might be a module
    /// (one of a directory that the header probe does not know), skipped in silence.
    int report_refusal = 1;
};

/// How a list plays.
struct song_list_options {
    int shuffle = 0; ///< in a random order, each song once per round
    int repeat = 0;  ///< after the last song, the list starts again, until a key ends it
    int quiet = 0;   ///< no key is read, no status line or notice: the list plays to its end
    int ranged = 0;  ///< every song plays the time range of the command line
    /// Run after a song that played to its end or was stopped at the pause menu; 0 ends
    /// the list. Null for none.
    int (*after_song)() = nullptr;
};

/// Plays songs, loading each in its turn (a song that does not load is skipped, and not
/// tried again), with the keys of play_key_table and the pause menu's Next and Quit where
/// there are several songs. The module of the last song played stays loaded. Returns the
/// number of songs that loaded; 0 when none did or the list is empty. When the device
/// cannot be opened (reported), the list ends after the first song's table.
int play_song_list(const std::vector<song_entry> &songs, const song_list_options &options);

/// The positions 0..count-1 in a random order.
std::vector<size_t> shuffled_positions(size_t count);
