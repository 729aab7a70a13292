/*
 * Implements two shell commands that move playback: goto by time, and choosing a subsong. Each
 * checks its argument against the loaded module's limits before it touches playback state. A
 * refused request prints its reason to standard error and leaves the song where it was.
 */
#include "shell/position_commands.h"

#include <cstdio>

#include "console/log.h"
#include "playback/module_facts.h"
#include "playback/module_loader.h"
#include "playback/module_state.h"
#include "playback/song_position.h"
#include "settings/subsong_choice.h"
#include "settings/time_range.h"

void goto_time(const char *argument) {
    int64_t milliseconds = 0;
    if (!parse_time_position(argument, milliseconds)) {
        std::fprintf(stderr, "usage: goto <order> or goto <time>: %s\n", TIME_FORMS);
        return;
    }
    // The decoders seek a time past the end to the end; the user is told instead.
    int32_t length = module_length_ms();
    // The comparison is >=, so a time equal to the length is refused too: with a 61000 ms song,
    // 61000 is told and 60999 seeks.
    if (milliseconds >= length) {
        std::fprintf(stderr, "goto %s: the song ends at %s\n",
                     time_position_text(milliseconds).text, time_position_text(length).text);
        return;
    }
    seek_song_time(milliseconds);
}

void cmd_subsong(const char *argument) {
    int count = module_subsong_count();
    if (argument == nullptr || argument[0] == '\0') {
        // The one that plays: a choice the engine or module cannot render is not it.
        bool chosen_plays = chosen_subsong > 0 && chosen_subsong <= count &&
                            current_decoder->select_subsong != nullptr;
        std::printf("subsong: %d of %d\n", chosen_plays ? static_cast<int>(chosen_subsong) : 1,
                    count);
        return;
    }
    int32_t number = 0;
    if (!parse_subsong_number(argument, number)) {
        std::fputs("usage: subsong [<number from 1>]\n", stderr);
        return;
    }
    // chosen_subsong is set before the check because chosen_subsong_fits reads it; on refusal the
    // earlier choice is put back, so playback and exports keep it.
    int32_t previous = chosen_subsong;
    chosen_subsong = number;
    if (!chosen_subsong_fits()) {
        chosen_subsong = previous;
        return;
    }
    // The module goes back to its start and rendering begins again only once the choice stands, so
    // the new subsong plays from its beginning.
    seek_song_start(0);
    module_rendering_starts();
}
