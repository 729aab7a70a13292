#pragma once
// The non-blocking keyboard poll of the play loops, and the keys it reads.

#include <cstddef>

/// 1 when a key is waiting on standard input, 0 when none is; never blocks and consumes
/// no key. A terminal is polled in raw mode for the moment of the poll, and only when
/// this process is in its foreground (a background job never touches the terminal and
/// sees no key). Other input counts as a key only when it has a byte to read: at its end,
/// closed or unreadable, none can ever come.
int key_pressed();

/// key_pressed, waiting up to seconds for a key: 1 when one is waiting (not consumed),
/// 0 when none came. A SIGINT, SIGTERM or SIGHUP during the wait ends the program.
int wait_for_key_press(int seconds);

/// Key codes beyond the byte values 0..255 that a key can be.
inline constexpr int KEY_NONE = -1;      ///< no key is waiting
inline constexpr int KEY_UNREAD = 0x100; ///< input that is no terminal has a byte waiting
inline constexpr int KEY_RIGHT = 0x101;  ///< the arrow keys
inline constexpr int KEY_LEFT = 0x102;
inline constexpr int KEY_SEQUENCE = 0x103; ///< any other escape sequence (up, F1, Alt+x)
inline constexpr int KEY_PARTIAL = 0x104;  ///< the start of an escape sequence, cut short

/// Decodes the key at the start of bytes (count above 0) into its code: a byte, the arrows
/// (ESC [ C or ESC O C, and D), KEY_SEQUENCE for any other sequence and Alt with a key,
/// KEY_PARTIAL when the bytes end inside a sequence. Sets length to the bytes it takes.
int decode_key(const unsigned char *bytes, size_t count, size_t &length);

/// A key waiting for the play loops: its code and the bytes it takes of the input.
struct waiting_key {
    int code = KEY_NONE;
    size_t length = 0;
};

/// At a terminal in the foreground: the key waiting, decoded but not consumed (a lone ESC
/// is waited on a moment for the rest of its sequence). Elsewhere KEY_UNREAD when
/// key_pressed sees a byte, which stays for the pause menu's answer; KEY_NONE otherwise.
waiting_key peek_key();

/// Takes key's bytes out of the input.
void consume_key(const waiting_key &key);
