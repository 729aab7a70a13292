#include "export/export_menu.h"

#include <csignal>
#include <cstdint>
#include <cstdio>

#include "console/console_question.h"
#include "console/line_reader.h"
#include "console/log.h"
#include "console/program_exit.h"
#include "console/text.h"
#include "export/export_formats.h"
#include "export/export_stream.h"
#include "export/stem_export.h"
#include "playback/channel_mute.h"
#include "playback/module_state.h"
#include "settings/time_range.h"

namespace {

constexpr const char *EXPORT_FAILED = "Error while exporting!";
constexpr const char *FILENAME_QUESTION = "Export to filename [press enter to cancel]? ";
constexpr const char *FORMAT_QUESTION = "format> ";
constexpr const char *STEMS_QUESTION = "stems (n/c/i)? ";

constexpr const char *MENU_HEAD = "\nAvailable formats:\n"
                                  "[select an option, or press ENTER to cancel]\n";

constexpr const char *GROUP_HEADINGS[MENU_GROUPS] = {
    "================ Audio export options =================\n",
    "=============== Module export options =================\n",
    "=========== Compressed audio export options ============\n",
};

constexpr const char *MENU_END = "=======================================================\n"
                                 "(audio will be exported using current sound options)\n";

// Every row under its group's heading, each group followed by a blank line.
void print_format_menu() {
    std::fputs(MENU_HEAD, stdout);
    const export_format *rows = export_formats();
    for (const export_format *row = rows; row->kind != EXPORT_UNKNOWN; ++row) {
        if (row == rows || row[-1].menu_group != row->menu_group)
            std::fputs(GROUP_HEADINGS[row->menu_group], stdout);
        std::printf("%c) %s\n", row->letter, row->menu_text);
        if (row[1].kind == EXPORT_UNKNOWN || row[1].menu_group != row->menu_group)
            std::putchar('\n');
    }
    std::fputs(MENU_END, stdout);
}

// A signal that stopped the export ends the program once the exporter has finished the
// file, before any verdict on the export is printed. Each row reports its own failure:
// the AIFF rows on standard output, the others through log_error.
void run_export(const char *path, const export_format &format) {
    int written = format.write(path, format, nullptr);
    // A reader that closed its pipe ended the export, as it wished: said, and no failure.
    if (export_reader_left()) {
        if (exit_signal_number == SIGPIPE)
            exit_signal_number = 0;
        return;
    }
    exit_if_signalled();
    if (written != 0)
        return;
    if (format.failure_on_stdout)
        std::printf("%s\n", EXPORT_FAILED);
    else
        log_error("%s\n", EXPORT_FAILED);
}

// Whether to take the song apart, asked only where the engine can and the format is audio:
// the answer none, channels or instruments; the empty answer (also the input's end) is none.
int ask_stems(const export_format &format) {
    if (!channel_mute_supported() || format.kind == EXPORT_IT)
        return STEMS_NONE;
    for (;;) {
        owned_text answer = ask_answer_or_exit(STEMS_QUESTION);
        switch (answer.get()[0]) {
        case '\0':
        case 'n':
            return STEMS_NONE;
        case 'c':
            return STEMS_CHANNELS;
        case 'i':
            return STEMS_INSTRUMENTS;
        default:
            break;
        }
    }
}

void run_stems(const char *path, const export_format &format, int kind) {
    int written = export_stems(path, format, kind, 0);
    exit_if_signalled();
    if (written == 0)
        log_error("%s\n", EXPORT_FAILED);
}

} // namespace

void export_menu() {
    owned_text path(ask_file_name(FILENAME_QUESTION));
    if (!path)
        exit_out_of_memory();
    trim_right(path.get());
    if (path.get()[0] == '\0')
        return;
    for (;;) {
        // The menu always exports the whole song.
        start_order = 0;
        stop_order = 0;
        range_from_ms = -1;
        range_to_ms = -1;
        print_format_menu();
        owned_text answer = ask_answer_or_exit(FORMAT_QUESTION);
        char letter = answer.get()[0];
        if (letter == '\0')
            return;
        if (const export_format *format = export_format_of_letter(letter)) {
            if (int stems = ask_stems(*format); stems != STEMS_NONE)
                run_stems(path.get(), *format, stems);
            else
                run_export(path.get(), *format);
            return;
        }
    }
}
