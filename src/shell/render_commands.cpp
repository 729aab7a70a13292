#include "shell/render_commands.h"

#include <cstdio>

#include "settings/render_options.h"

namespace {

bool missing(const char *argument) {
    return argument == nullptr || argument[0] == '\0';
}

} // namespace

void cmd_loops(const char *argument) {
    if (missing(argument)) {
        std::printf("loops: %d\n", static_cast<int>(loop_count));
        return;
    }
    if (!parse_loop_count(argument, loop_count))
        std::fprintf(stderr, "usage: loops [<count>]: %s\n", LOOP_COUNT_RANGE);
}

void cmd_fadeout(const char *argument) {
    if (missing(argument)) {
        std::printf("fadeout: %g\n", fade_seconds);
        return;
    }
    double seconds;
    if (!parse_fade_seconds(argument, seconds)) {
        std::fputs("usage: fadeout [<seconds>]\n", stderr);
        return;
    }
    set_fade_seconds(seconds);
}
