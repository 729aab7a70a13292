// The program's entry: help request, settings file, command line, then the start-up
// sequence, whose status the process ends with.

#include <cstdio>

#include "app/command_line.h"
#include "app/startup.h"
#include "console/console_input.h"
#include "console/log.h"
#include "console/program_exit.h"
#include "console/standard_descriptors.h"
#include "playback/decoder.h"
#include "settings/settings.h"
#include "settings/settings_file.h"

int main(int argc, char **argv) {
    // The log is given the address of the setting, not its value, before the settings file and
    // command line set it.
    log_set_verbosity(&settings.verbosity_level);
    open_missing_standard_descriptors();
    catch_file_size_signal();
    // A help request is answered before any cleanup is registered or any settings are read.
    if (is_help_request(argc, argv)) {
        print_usage(argv[0]);
        return STATUS_OK;
    }
    exit_set_cleanup(release_everything);
    prepare_console_input();
    load_settings(settings);
    // Version and help print and end with STATUS_OK, and a refused command line ends with
    // STATUS_FAILED. Every other result runs the start-up sequence.
    switch (read_command_line(argc, argv)) {
    case COMMAND_LINE_VERSION:
        print_version();
        std::puts(decoder_engine_versions().c_str());
        return STATUS_OK;
    case COMMAND_LINE_HELP:
        print_usage(argv[0]);
        return STATUS_OK;
    case COMMAND_LINE_REFUSED:
        return STATUS_FAILED;
    default:
        return run_startup();
    }
}
