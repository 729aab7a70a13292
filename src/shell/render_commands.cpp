/*
 * Implements the shell commands for the loop count, the fade length and the decoding engine. With
 * no argument each prints the current value. Otherwise it parses the argument and changes the
 * setting only when parsing succeeds. A successful engine switch also refreshes the channel state
 * and, with a module loaded, the master volume.
 */
#include "shell/render_commands.h"

#include <cstdio>
#include <string>

#include "playback/audio_output.h"
#include "playback/decoder.h"
#include "playback/module_loader.h"
#include "playback/module_state.h"
#include "settings/render_options.h"
#include "shell/channel_commands.h"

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
    // Parsed into a local, so a rejected text never reaches set_fade_seconds and the stored fade
    // stays as it was.
    double seconds;
    if (!parse_fade_seconds(argument, seconds)) {
        std::fputs("usage: fadeout [<seconds>]\n", stderr);
        return;
    }
    set_fade_seconds(seconds);
}

void cmd_engine(const char *argument) {
    if (missing(argument)) {
        std::printf("engine: %s\n", current_decoder->name);
        return;
    }
    std::string name = argument;
    // Trailing spaces and tabs are cut before the lookup, so a name typed with blanks after it
    // still finds its engine.
    name.erase(name.find_last_not_of(" \t") + 1);
    const decoder_ops *engine = find_decoder_engine(name.c_str());
    if (engine == nullptr) {
        std::fprintf(stderr, "usage: engine [<name>]: the engines are %s\n",
                     decoder_engine_names().c_str());
        return;
    }
    // Kept before the switch, so the refusal names the engine that was in use when the command
    // began.
    const decoder_ops *previous = current_decoder;
    if (!switch_module_engine(engine)) {
        std::fprintf(stderr, "the %s engine cannot load this module: the engine stays %s\n",
                     engine->name, previous->name);
        return;
    }
    channels_after_engine_switch();
    // The new module starts at the engine's own level; without one there is nothing to set.
    if (module_path != nullptr)
        apply_master_volume();
}
