/*
 * Shell actions that open a module and start the pattern view.
 */
#include "shell/module_commands.h"

#include <cstdint>
#include <cstdio>

#include "playback/module_loader.h"
#include "playback/pattern_display.h"
#include "settings/subsong_choice.h"
#include "tables/info_table.h"

void open_command(const char *argument) {
    if (argument == nullptr || argument[0] == '\0') {
        std::fputs("usage: open <file>\n", stderr);
        return;
    }
    // Another module starts at its own first subsong; a refused one keeps the old choice.
    int32_t previous = chosen_subsong;
    chosen_subsong = 0;
    // The information table is printed only when the open succeeds.
    if (open_module_reported(argument, 1))
        show_info_table();
    else
        chosen_subsong = previous;
}

void cmd_display(const char *argument) {
    // Both ends start at -1, and they reach start_pattern_display that way when the argument is
    // null or empty.
    int32_t first = -1;
    int32_t last = -1;
    if (argument != nullptr && argument[0] != '\0')
        parse_channel_range(argument, first, last);
    start_pattern_display(first, last);
}
