#include "playback/channel_meters.h"

#include <cmath>
#include <cstdio>
#include <sys/ioctl.h>
#include <unistd.h>

#include "playback/channel_mute.h"
#include "playback/module_facts.h"
#include "playback/module_state.h"

int channel_meters_on = 0;

namespace {

constexpr const char *BARS[] = {"▁", "▂", "▃", "▄", "▅", "▆", "▇", "█"};
constexpr const char *MUTED_CELL = "·";
constexpr float QUIETEST_DB = -48.0f;
constexpr float DB_PER_BAR = 6.0f;
constexpr unsigned int DEFAULT_WIDTH = 80;

// Lines drawn below the status line at the last redraw.
unsigned int lines_drawn = 0;

unsigned int terminal_width() {
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    return DEFAULT_WIDTH;
}

} // namespace

const char *channel_meter_bar(float level) {
    if (!(level > 0.0f))
        return " ";
    float db = 20.0f * std::log10(level);
    if (db < QUIETEST_DB)
        return " ";
    auto bar = static_cast<int>((db - QUIETEST_DB) / DB_PER_BAR);
    return BARS[bar > 7 ? 7 : bar];
}

std::string channel_meter_text(unsigned int width) {
    if (width == 0)
        width = 1;
    unsigned int channels = module_channel_count();
    std::string text;
    for (unsigned int channel = 0; channel < channels; ++channel) {
        if (channel != 0 && channel % width == 0)
            text += '\n';
        auto index = static_cast<int>(channel);
        text += channel_is_muted(index) != 0
                    ? MUTED_CELL
                    : channel_meter_bar(current_decoder->channel_meter(loaded_module, index));
    }
    return text;
}

void channel_meters_draw() {
    if (!channel_meters_on || module_path == nullptr || current_decoder->channel_meter == nullptr ||
        isatty(STDOUT_FILENO) != 1)
        return;
    std::string text = channel_meter_text(terminal_width());
    // Each line is cleared to its end, then the cursor goes back up to the status line.
    std::string screen = "\n";
    unsigned int lines = 1;
    for (char c : text) {
        if (c == '\n') {
            screen += "\033[K\n";
            ++lines;
        } else {
            screen += c;
        }
    }
    screen += "\033[K\033[" + std::to_string(lines) + "A\r";
    lines_drawn = lines;
    // Not a message: the lines belong to the status line, which carries the prefix.
    std::fputs(screen.c_str(), stdout);
    std::fflush(stdout);
}

void channel_meters_end() {
    if (lines_drawn == 0)
        return;
    lines_drawn = 0;
    // Down to the first meter line, clear from there to the end, back to the status line.
    std::fputs("\n\033[J\033[A\r", stdout);
    std::fflush(stdout);
}
