#pragma once
// Playing the loaded module: the interactive loop with its status line and pause menu,
// the entry for callers' own loops, and the position report.

/// Plays the loaded module with a status line per chunk; the keys of play_key_table act,
/// any other key pauses (the device is released) and opens the pause menu: ENTER
/// resumes, S stops. Returns 0 when no module is loaded or the device cannot be opened
/// (reported), else 1 when playback has ended.
int play_interactive();

/// How a song ended: its own end, or what a key or the pause menu asked for.
enum play_end {
    PLAY_ENDED,    ///< the song played to its end
    PLAY_STOPPED,  ///< S at the pause menu
    PLAY_NEXT,     ///< n, the last order's right arrow, or N at the pause menu
    PLAY_PREVIOUS, ///< p, where a song comes before this one
    PLAY_QUIT,     ///< q, or Q at the pause menu
    PLAY_LOST,     ///< the device could not be opened again after a pause (reported)
};

/// Flags of play_song.
inline constexpr int SONG_OF_LIST = 1;      ///< several songs: the pause menu adds N and Q
inline constexpr int SONG_HAS_PREVIOUS = 2; ///< p ends the song; else it starts it again
inline constexpr int SONG_NO_KEYS = 4;      ///< quiet: no key is read, no status line

/// Plays the loaded module on the open device (audio_active) from where it stands, as
/// play_interactive does without its notice, until the song ends or a key or the pause
/// menu ends it. The device stays open for the next song, except after PLAY_LOST.
play_end play_song(int flags);

/// "Playing \n(any key to pause)" and a newline on standard output, whatever the
/// verbosity: what every interactive playback starts with.
void print_playing_notice();

/// libao initialised and the device opened for the loaded module, bytes_played reset.
/// Returns 1; 0 when no module is loaded, or after reporting that the device cannot be
/// opened (libao shut down again).
int start_playback();

/// Opens the device and runs loop, which plays with play_chunk, watches audio_active
/// and calls close_audio_output before it returns. Returns 0 when no module is loaded
/// or the device cannot be opened (reported, loop not called), else 1.
int play_with_callback(void (*loop)());

/// Reports the decoder's order, pattern and row through log_info (the shell's position).
void show_position();

/// The status line's elapsed whole seconds for bytes_played at bytes_per_sample.
unsigned long long elapsed_seconds(int bytes_per_sample);
