/*
 * Turns the command line's module words into a list of songs and runs the start-up's list jobs on
 * that list. songs_of_module_words keeps each word that is not a directory as one song marked to
 * report a refusal, and expands each directory through list_module_files. describe_module_list,
 * open_first_song and play_module_list each rebuild that list and load its songs one at a time
 * through the loader.
 */
#include "app/module_list.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

#include "app/command_line.h"
#include "app/module_json.h"
#include "console/log.h"
#include "library/module_directory.h"
#include "playback/module_loader.h"
#include "playback/module_state.h"

std::vector<const char *> module_words;

namespace {

bool is_directory(const char *path) {
    struct stat status;
    return stat(path, &status) == 0 && S_ISDIR(status.st_mode);
}

} // namespace

int module_words_are_list() {
    return module_words.size() > 1 || (module_words.size() == 1 && is_directory(module_words[0]))
               ? 1
               : 0;
}

void report_job_needs_one_file(char letter) {
    log_error("-%c works on one module file; for many, run one job per file with GNU "
              "parallel, as the README shows under \"Collections\"\n",
              letter);
}

std::vector<song_entry> songs_of_module_words() {
    std::vector<song_entry> songs;
    for (const char *word : module_words) {
        if (!is_directory(word)) {
            songs.push_back({word, 1});
            continue;
        }
        if (!list_module_files(word, songs))
            log_error("CAN'T read the directory \"%s\": %s\n", word, std::strerror(errno));
    }
    return songs;
}

exit_status describe_module_list() {
    exit_status status = STATUS_OK;
    for (const song_entry &song : songs_of_module_words()) {
        if (!open_module_reported(song.path.c_str(), song.report_refusal)) {
            // A failed load counts against the status when the song asked for its refusal to be
            // reported, or when the loader's failure was not a refusal; other failures pass
            // silently.
            if (song.report_refusal || !module_load_refused())
                status = STATUS_NOT_LOADED;
            continue;
        }
        // A failed description stops the remaining songs at once, while a failed load only sets
        // the status and goes on.
        if (run_describe_job() != STATUS_OK)
            return STATUS_FAILED;
    }
    return status;
}

void open_first_song() {
    for (const song_entry &song : songs_of_module_words())
        if (open_module_reported(song.path.c_str(), song.report_refusal))
            return;
}

exit_status play_module_list() {
    song_list_options options;
    options.shuffle = startup.shuffle;
    options.repeat = startup.repeat;
    options.quiet = startup.show_status ? 0 : 1;
    options.ranged = 1;
    int loaded = play_song_list(songs_of_module_words(), options);
    // The module is released before the outcome is checked, so it is released whether or not any
    // song loaded.
    unload_module();
    if (loaded == 0) {
        log_error("file load: %s\n", "no module could be loaded");
        return STATUS_NOT_LOADED;
    }
    return STATUS_OK;
}
