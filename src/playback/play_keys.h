#pragma once
// What the keys do while a song plays: one table, one row per key or run of keys. A key
// without a row pauses.

/// What the play loop does after a key's action.
enum key_result {
    KEY_PLAY_ON,       ///< go on playing
    KEY_SHOW_VOLUME,   ///< go on playing; the status line shows the volume from now on
    KEY_NEXT_SONG,     ///< end this song; the list goes on with the next
    KEY_PREVIOUS_SONG, ///< end this song; the list goes back to the one before
    KEY_QUIT,          ///< end this song and the list
};

/// One row: the keys first..last (codes of decode_key) and what they do.
struct play_key_row {
    int first;
    int last;
    key_result (*act)(int code);
    int in_pattern_view; ///< 1: display acts on it too (there every other key ends the view)
};

/// Rows ended by one whose act is null.
extern const play_key_row play_key_table[];

/// The row for code, or null: the key pauses (in display, ends the view).
const play_key_row *find_play_key(int code);

/// How much one press of + or - changes the master volume.
inline constexpr int VOLUME_KEY_STEP = 16;

/// The volume one step up (direction 1) or down (-1) from volume: the next multiple of
/// VOLUME_KEY_STEP that way, kept within the volume setting's range.
int volume_step(int volume, int direction);
