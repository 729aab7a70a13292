#include "export/aiff_export.h"

#include <cstdint>
#include <cstring>

#include <sndfile.h>

#include "console/log.h"
#include "console/program_exit.h"
#include "console/text.h"
#include "export/export_file.h"
#include "export/export_stream.h"
#include "export/render_loop.h"
#include "export/sndfile_writer.h"
#include "export/song_text.h"
#include "playback/decoder_settings.h"
#include "playback/module_facts.h"
#include "playback/module_state.h"
#include "settings/settings.h"

namespace {

constexpr int AIFF_CHUNK_BYTES = 65536;
constexpr int BYTES_PER_SAMPLE = 4;

// Room for the header and the texts (NAME and ANNO of AIFF_TEXT_LIMIT bytes at most)
// within the 4 GiB the file's sizes can count.
constexpr uint64_t AIFF_HEADER_ROOM = 65536;

struct bits_format {
    int bits;
    int subtype;
};

constexpr bits_format BITS_FORMATS[] = {
    {16, SF_FORMAT_PCM_16},
    {24, SF_FORMAT_PCM_24},
    {32, SF_FORMAT_PCM_32},
    {0, 0},
};

// The file's format; any other depth gives a format libsndfile refuses, reported as such.
sound_file_format aiff_format(int bits) {
    const bits_format *row = BITS_FORMATS;
    while (row->bits != 0 && row->bits != bits)
        ++row;
    return {.sf_format = SF_FORMAT_AIFF | row->subtype,
            .channels = loaded_format.channels,
            .rate = loaded_format.rate,
            .compression = -1,
            .text_limit = AIFF_TEXT_LIMIT};
}

// The writer stores a long text cut to what the readers take; the user hears of it.
void warn_if_cut(const char *what, const char *text) {
    size_t length = text == nullptr ? 0 : std::strlen(text);
    if (length > AIFF_TEXT_LIMIT)
        log_warning("the %s has %zu bytes; the AIFF file keeps its first %zu\n", what, length,
                    AIFF_TEXT_LIMIT);
}

// Starts the file with the song name as NAME and the message, its line ends as line
// feeds, as ANNO. Once the file is open the decoder's own message holds the line feeds
// too. Returns null (reported) when the file cannot be started.
sound_writer *open_file(const export_file &file, int bits) {
    const char *name = module_name();
    owned_text message = song_message_with_line_feeds();
    sound_writer *writer =
        sound_writer_open(file.replacement.fd, file.path, aiff_format(bits), name, message.get());
    if (writer == nullptr)
        return nullptr;
    warn_if_cut("song name", name);
    if (message != nullptr) {
        module_message_use_line_feeds();
        warn_if_cut("song message", message.get());
    }
    return writer;
}

int write_to_file(void *file, unsigned char *bytes, size_t size) {
    return sound_writer_write32(static_cast<sound_writer *>(file),
                                reinterpret_cast<const int32_t *>(bytes), size / BYTES_PER_SAMPLE);
}

} // namespace

uint64_t aiff_frame_limit(int channels, int bits) {
    return (UINT32_MAX - AIFF_HEADER_ROOM) / (static_cast<uint64_t>(channels) * (bits / 8));
}

int export_aiff(const char *path, int bits, render_source *source) {
    if (module_path == nullptr || path == nullptr)
        return 0;
    export_start start(source);
    // Checked before anything is rebuilt or opened, so the module's file stays intact.
    if (!start.guards_pass(path) || !start.prepare(32, 0))
        return 0;
    start.say("Exporting audio as AIFF ('%s')\n", path);
    export_file file;
    if (!export_file_open(file, path))
        return 0;
    // The header's sizes are written once the samples are counted, back at the start.
    if (file.streams) {
        log_error("AIFF cannot be written to %s: it needs a file it can seek in (WAVE, raw PCM, "
                  "FLAC, Ogg and MP3 stream)\n",
                  names_standard_output(path) ? "standard output" : path);
        return 0;
    }
    sound_writer *writer = open_file(file, bits);
    if (writer == nullptr)
        return 0;
    // The normal end, a cut and an interruption take the same way out: the file is
    // finished through the writer, which reports the first failure with its reason.
    render_job job{.chunk_bytes = AIFF_CHUNK_BYTES,
                   .sample_bytes = BYTES_PER_SAMPLE,
                   .sink = write_to_file,
                   .context = writer,
                   .frame_limit = aiff_frame_limit(loaded_format.channels, bits),
                   .format_name = "AIFF",
                   .source = source};
    int rendered = render_run(job);
    bool finished = sound_writer_finish(writer) != 0 && rendered != RENDER_FAILED;
    // An AIFF file is kept even without sound frames, as it always was.
    if (!render_end(file, finished, rendered, start.has_audio(1)))
        return 0;
    if (exit_signal_number == 0)
        start.say("done\n");
    return 1;
}
