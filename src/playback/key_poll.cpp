#include "playback/key_poll.h"

#include "console/console_input.h"
#include "console/terminal_mode.h"

namespace {

constexpr unsigned char ESCAPE = 0x1b;
// How long a lone ESC waits for the rest of its sequence: a terminal sends a key's bytes
// together, so only a slow line ever splits them.
constexpr int ESCAPE_WAIT_MS = 30;

// Decodes the waiting bytes, asking the terminal once for the rest of a cut sequence; a
// sequence still cut short is the ESC key alone.
waiting_key decode_waiting() {
    waiting_key key;
    const char *bytes = nullptr;
    size_t count = console_input_bytes(&bytes);
    if (count == 0)
        return key;
    key.code = decode_key(reinterpret_cast<const unsigned char *>(bytes), count, key.length);
    if (key.code == KEY_PARTIAL && console_read_more(ESCAPE_WAIT_MS)) {
        count = console_input_bytes(&bytes);
        key.code = decode_key(reinterpret_cast<const unsigned char *>(bytes), count, key.length);
    }
    if (key.code == KEY_PARTIAL) {
        key.code = ESCAPE;
        key.length = 1;
    }
    return key;
}

} // namespace

int key_pressed() {
    return wait_for_key_press(0);
}

int wait_for_key_press(int seconds) {
    if (!console_is_terminal())
        return console_byte_ready(seconds * 1000);
    // In the background the terminal belongs to another job: its keys are not ours.
    if (console_input_exhausted() || !enter_raw_mode())
        return 0;
    int ready = console_byte_ready(seconds * 1000);
    leave_raw_mode();
    return ready;
}

int decode_key(const unsigned char *bytes, size_t count, size_t &length) {
    length = 1;
    if (bytes[0] != ESCAPE)
        return bytes[0];
    if (count == 1)
        return KEY_PARTIAL;
    if (bytes[1] != '[' && bytes[1] != 'O') {
        length = 2; // Alt with a key: one key, never a stray letter for the pause menu
        return KEY_SEQUENCE;
    }
    // ESC [ or ESC O, parameter and intermediate bytes, then the final byte.
    size_t at = 2;
    while (at < count && bytes[at] >= 0x20 && bytes[at] <= 0x3f)
        ++at;
    if (at == count)
        return KEY_PARTIAL;
    length = at + 1;
    if (at == 2 && bytes[at] == 'C')
        return KEY_RIGHT;
    if (at == 2 && bytes[at] == 'D')
        return KEY_LEFT;
    return KEY_SEQUENCE;
}

waiting_key peek_key() {
    waiting_key key;
    if (!console_is_terminal()) {
        if (key_pressed() != 0)
            key.code = KEY_UNREAD;
        return key;
    }
    if (console_input_exhausted() || !enter_raw_mode())
        return key;
    begin_console_answer(); // a Ctrl-D at an earlier question ended only that answer
    if (console_byte_ready(0))
        key = decode_waiting();
    leave_raw_mode();
    return key;
}

void consume_key(const waiting_key &key) {
    consume_console_input(key.length);
}
