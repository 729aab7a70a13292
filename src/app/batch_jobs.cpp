#include "app/batch_jobs.h"

#include <fcntl.h>
#include <unistd.h>

#include "app/channel_options.h"
#include "app/command_line.h"
#include "app/module_json.h"
#include "console/log.h"
#include "console/program_exit.h"
#include "export/export_formats.h"
#include "export/export_stream.h"
#include "export/output_guard.h"
#include "export/song_text.h"
#include "export/stem_export.h"
#include "playback/module_facts.h"
#include "playback/module_loader.h"
#include "playback/module_state.h"
#include "settings/time_range.h"

namespace {

// An export a signal stopped has finished its partial file; the job still did not
// complete.
exit_status finish_export(bool succeeded) {
    unload_module();
    // A reader that closed its pipe has all it wanted: said once, and no failure.
    if (export_reader_left())
        return STATUS_OK;
    if (exit_signal_number != 0) {
        log_error("export interrupted\n");
        return STATUS_FAILED;
    }
    if (!succeeded) {
        log_error("export failed!\n");
        return STATUS_FAILED;
    }
    return STATUS_OK;
}

// The range asked for must lie within the song: the decoder ignores a seek past its last
// order and would export the whole song instead. A stop at the order after the last is
// the song's end.
bool export_range_fits() {
    int orders = module_order_count();
    if (static_cast<int64_t>(start_order) >= orders) {
        log_error("-a %u is past the song's last order, %d\n", static_cast<unsigned>(start_order),
                  orders - 1);
        return false;
    }
    if (stop_order > orders) {
        log_error("-z %d is past the song's end, order %d\n", static_cast<int>(stop_order), orders);
        return false;
    }
    // The decoders seek a time past the end to the end, which would leave nothing.
    int32_t length = module_length_ms();
    if (range_from_ms >= 0 && range_from_ms >= length) {
        log_error("--from %s is past the song's end, %s\n", time_position_text(range_from_ms).text,
                  time_position_text(length).text);
        return false;
    }
    return true;
}

exit_status run_batch_export() {
    const char *path = startup.output_path;
    const export_format *format = export_format_for(startup.export_kind, startup.aiff_bits);
    if (format == nullptr && names_standard_output(path)) {
        log_error("-o - writes to standard output, which has no extension: -f names the "
                  "format\n");
        return STATUS_FAILED;
    }
    if (format == nullptr) {
        log_error("CAN'T guess format of <%s>\n", path);
        return STATUS_FAILED; // the module is not released first: nothing was started
    }
    if (!export_range_fits()) {
        unload_module();
        return STATUS_FAILED;
    }
    // From here on a signal only stops the export, which then finishes its file; the job
    // reports the interruption itself.
    install_exit_signal_handler();
    if (channel_options.stems != STEMS_NONE)
        return finish_export(
            export_stems(path, *format, channel_options.stems, channel_options.jobs) != 0);
    return finish_export(format->write(path, *format, nullptr) != 0);
}

// Returns 0 when the list could not be written (reported), else 1.
int write_name_list(const char *path, int (*list)(int fd, const char *file_name)) {
    if (output_is_module_file(path))
        return 0;
    int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) {
        log_system_error("open", path);
        log_error("file creation error.\n");
        return 0;
    }
    int written = list(fd, path);
    if (close(fd) != 0 && written != 0) {
        log_system_error("write", path);
        written = 0;
    }
    return written;
}

} // namespace

int run_batch_jobs(exit_status &status) {
    if (startup.describe_module) {
        status = run_describe_job();
        return 1;
    }
    if (startup.output_path != nullptr) {
        status = run_batch_export();
        return 1;
    }
    if (startup.message_file == nullptr && startup.sample_names_file == nullptr &&
        startup.instrument_names_file == nullptr)
        return 0;
    // Each text is written even when one before it failed; any failure fails the job.
    bool written = true;
    if (startup.message_file != nullptr)
        written = save_message(startup.message_file) != 0 && written;
    if (startup.sample_names_file != nullptr)
        written = write_name_list(startup.sample_names_file, write_sample_names) != 0 && written;
    if (startup.instrument_names_file != nullptr)
        written =
            write_name_list(startup.instrument_names_file, write_instrument_names) != 0 && written;
    unload_module();
    status = written ? STATUS_OK : STATUS_FAILED;
    return 1;
}
