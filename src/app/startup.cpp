#include "app/startup.h"

#include <cstdio>

#include "app/batch_jobs.h"
#include "app/channel_options.h"
#include "app/command_line.h"
#include "app/module_list.h"
#include "console/log.h"
#include "console/program_exit.h"
#include "export/export_stream.h"
#include "playback/audio_output.h"
#include "playback/module_loader.h"
#include "playback/module_state.h"
#include "playback/play_loop.h"
#include "playback/song_position.h"
#include "settings/settings.h"
#include "settings/settings_file.h"
#include "shell/shell_loop.h"
#include "tables/info_table.h"

void release_everything() {
    if (audio_active)
        close_audio_output();
    unload_module();
}

void play_until_end() {
    do {
        play_chunk();
        exit_if_signalled();
    } while (audio_active);
    close_audio_output();
}

exit_status run_startup() {
    bool module_named = module_path != nullptr;
    bool several = module_named && module_words_are_list();
    // A list loads its songs one by one: none is loaded before its turn.
    if (several)
        module_path = nullptr;
    // A description on standard output must be all there is: no banner, no table and no
    // messages there (the loader's errors still reach standard error).
    bool describe_only = startup.describe_module && module_named && !startup.want_shell;
    // An export to standard output has it to itself: everything else goes to standard error.
    if (module_named && !startup.want_shell && !startup.describe_module &&
        is_standard_output(startup.output_path) && !claim_standard_output(startup.output_path))
        return STATUS_FAILED;
    if (startup.show_status && settings.verbosity_level > 0 && !describe_only)
        print_version();
    if (startup.want_save)
        save_settings(settings);
    if (describe_only)
        settings.verbosity_level = 0;

    if (several && describe_only)
        return describe_module_list();
    if (module_named && !several) {
        load_module();
        if (module_path != nullptr && !chosen_subsong_fits()) {
            unload_module();
            return STATUS_FAILED;
        }
        // A channel list past the module's channels fails the run before anything plays.
        if (module_path != nullptr && !channel_options_fit()) {
            unload_module();
            return STATUS_FAILED;
        }
        if (module_path != nullptr)
            show_info_table();
        exit_status status = STATUS_OK;
        if (module_path != nullptr && !startup.want_shell && run_batch_jobs(status))
            return status;
    }

    install_exit_signal_handler();

    if (!module_named || startup.want_shell) {
        if (several)
            open_first_song();
        log_info("Launching the command interpreter...\n");
        log_info("Type 'help' and <ENTER> to get a list of available commands.\n");
        log_info("Configure the advanced features with the 'setadvanced' command.\n");
        shell_loop();
    }

    if (several)
        return play_module_list();
    if (module_path == nullptr) {
        log_error("file load: %s\n", module_load_failure());
        return STATUS_NOT_LOADED;
    }
    arm_playback_range();
    if (startup.show_status) {
        show_info_table();
        play_interactive();
    } else {
        play_with_callback(play_until_end);
    }
    unload_module();
    return STATUS_OK;
}
