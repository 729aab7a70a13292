/*
 * Binds each shell command word to its action in one table ended by a null row, searched by exact
 * name. Setting commands take their word from their setting_table row, so renaming a setting there
 * renames its command. Actions that need no argument are wrapped in run_ functions to fit the
 * command_action signature, and help prints a fixed overview of the commands.
 */
#include "shell/command_table.h"

#include <cstdio>
#include <cstring>

#include "console/version.h"
#include "export/export_menu.h"
#include "export/song_text.h"
#include "library/directory_listing.h"
#include "library/playlist_menu.h"
#include "playback/decoder.h"
#include "playback/module_loader.h"
#include "playback/pattern_display.h"
#include "playback/play_loop.h"
#include "settings/advanced_dialogue.h"
#include "settings/setting_table.h"
#include "shell/channel_commands.h"
#include "shell/module_commands.h"
#include "shell/position_commands.h"
#include "shell/render_commands.h"
#include "shell/shell_commands.h"
#include "tables/info_table.h"
#include "tables/settings_tables.h"

namespace {

// A setting's command is named by its row of the settings table.
constexpr const char *setting_command(setting_id id) {
    // Indexes setting_table directly by id, so each setting_id used must be a valid row there.
    return setting_table[id].command;
}

// The actions whose work takes no argument: the shell ignores the word given.
void run_info(const char *) {
    show_info_table();
}
void run_config(const char *) {
    show_config_table();
}
void run_advanced(const char *) {
    show_advanced_table();
}
void run_setadvanced(const char *) {
    // The table is printed before the dialogue starts asking, so the current values are on screen
    // while the user answers.
    show_advanced_table();
    advanced_dialogue();
}
void run_position(const char *) {
    show_position();
}
void run_list(const char *) {
    list_directory();
}
void run_message(const char *) {
    show_message();
}
void run_export(const char *) {
    export_menu();
}
void run_playlist(const char *) {
    playlist_menu();
}
void run_play(const char *) {
    play_interactive();
}
// Prints the program version, then the decoder engine versions.
void run_version(const char *) {
    print_version();
    // puts ends the engine versions text with a newline.
    std::puts(decoder_engine_versions().c_str());
}
// 0: to the screen through the pager.
void run_instruments(const char *) {
    list_instrument_names(0);
}
void run_samples(const char *) {
    list_sample_names(0);
}

} // namespace

// Several words share one action as aliases: open/load, help/?, chdir/cd, quit/exit and list/ls.
// Rows marked 1 are refused while no module is loaded, and the setting rows all carry 0. The null
// row ends the table, and a new row must go above it.
const command_entry command_table[] = {
    {"open", 0, open_command},
    {"load", 0, open_command},
    {"config", 0, run_config},
    {"help", 0, show_help},
    {"?", 0, show_help},
    {setting_command(SETTING_VOLUME), 0, cmd_volume},
    {"display", 1, cmd_display},
    {setting_command(SETTING_SAMPLE_RATE), 0, cmd_samplerate},
    {setting_command(SETTING_RESAMPLING), 0, cmd_resampling},
    {setting_command(SETTING_CHANNELS), 0, cmd_channels},
    {"goto", 1, cmd_goto},
    {"chdir", 0, cmd_chdir},
    {"cd", 0, cmd_chdir},
    {"quit", 0, cmd_quit},
    {"exit", 0, cmd_quit},
    {"info", 1, run_info},
    {"play", 1, run_play},
    {"position", 1, run_position},
    {setting_command(SETTING_NOISE_REDUCTION), 0, cmd_noise},
    {setting_command(SETTING_REVERB), 0, cmd_reverb},
    {setting_command(SETTING_MEGABASS), 0, cmd_megabass},
    {setting_command(SETTING_SURROUND), 0, cmd_surround},
    {"reset", 0, cmd_reset},
    {"loadconfig", 0, cmd_loadconfig},
    {"saveconfig", 0, cmd_saveconfig},
    {"list", 0, run_list},
    {"ls", 0, run_list},
    {"message", 1, run_message},
    {"instruments", 1, run_instruments},
    {"samples", 1, run_samples},
    {"export", 1, run_export},
    {"advanced", 0, run_advanced},
    {"setadvanced", 0, run_setadvanced},
    {"playlist", 0, run_playlist},
    {"exec", 0, cmd_exec},
    {"version", 0, run_version},
    {"loops", 0, cmd_loops},
    {"fadeout", 0, cmd_fadeout},
    {"engine", 0, cmd_engine},
    {"subsong", 1, cmd_subsong},
    {"savemessage", 1, cmd_savemessage},
    {"mute", 1, cmd_mute},
    {"solo", 1, cmd_solo},
    {"unmute", 0, cmd_unmute},
    {"meters", 0, cmd_meters},
    {nullptr, 0, nullptr},
};

// Linear scan from the first row; the first exact match wins. name must not be null, since it goes
// to strcmp. Matching is case-sensitive, so "Quit" returns null.
const command_entry *find_command(const char *name) {
    for (const command_entry *row = command_table; row->command_name != nullptr; ++row)
        if (std::strcmp(row->command_name, name) == 0)
            return row;
    return nullptr;
}

// The argument is ignored. The first block lines its columns up with tab counts, so a new entry
// there has to keep the tabs aligned. After "More commands:" each line gives one command with its
// argument form.
void show_help(const char *) {
    std::fputs("Commands available on interactive mode:\n"
               "\tquit\t\tconfig\t\tplay\n"
               "\tposition\tnoise\t\treverb\n"
               "\tmegabass\tsurround\treset\n"
               "\tloadconfig\tsaveconfig\tinfo\n"
               "\tlist / ls\tmessage\t\tsamples\n"
               "\tinstruments\texport\t\tadvanced\n"
               "\tsetadvanced\tplaylist\tvolume\n"
               "\tdisplay <X>-<Y>\tgoto <ORDER>\tsamplerate <F>\n"
               "\topen <FILE>\tvolume <V>\tsavemessage <FILE>\n"
               "\tresampling <M>\tchannels (1|2) \tcd <DIRECTORY>\n"
               "\texec <command>\tversion\n"
               "\n"
               "Hint: The '!' command prints the last executed command,\n"
               "      and the '!!' command (without quotes) runs it.\n"
               "\n"
               "More commands:\n"
               "\tloops [<COUNT>]\t\tfollow a song that jumps back COUNT more times\n"
               "\tfadeout [<SECONDS>]\tfade the last SECONDS of every export\n"
               "\tengine [<NAME>]\t\tdecode with modplug or openmpt\n"
               "\tgoto <TIME>\t\tgo to a time of the song: 90, 90.5, 1:30.250\n"
               "\tsubsong [<N>]\t\tplay subsong N (openmpt engine)\n"

               "\tmute <LIST>\t\tmute channels, as 1,3,5-8 (openmpt)\n"
               "\tsolo <LIST>\t\tmute every channel but those listed\n"
               "\tunmute [<LIST>]\t\tunmute channels, or all\n"
               "\tmeters [on|off]\t\tshow a level meter per channel while playing\n",
               stdout);
}
