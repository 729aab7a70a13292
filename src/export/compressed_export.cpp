#include "export/compressed_export.h"

#include <cstdint>
#include <memory>

#include "console/log.h"
#include "console/program_exit.h"
#include "export/encode_queue.h"
#include "export/export_file.h"
#include "export/export_formats.h"
#include "export/render_loop.h"
#include "export/sndfile_writer.h"
#include "export/song_text.h"
#include "playback/decoder_settings.h"
#include "playback/module_facts.h"
#include "playback/module_state.h"

namespace {

// The chunk sizes of the exporters whose samples these files must match: WAVE's for
// 16 bits, AIFF's for 32. The decoder's output depends on how much each read asks for.
constexpr int CHUNK_BYTES_16 = 20000;
constexpr int CHUNK_BYTES_32 = 65536;

struct writer_finisher {
    void operator()(sound_writer *writer) const { sound_writer_finish(writer); }
};
using open_writer = std::unique_ptr<sound_writer, writer_finisher>;

struct queue_finisher {
    void operator()(encode_queue *queue) const { encode_queue_finish(queue); }
};
using running_queue = std::unique_ptr<encode_queue, queue_finisher>;

struct sink_state {
    sound_writer *writer;
    encode_queue *queue;
    uint64_t bytes = 0;
};

// The samples leaving the fade go to the encoding thread.
int write_to_file(void *context, unsigned char *bytes, size_t size) {
    auto *state = static_cast<sink_state *>(context);
    state->bytes += size;
    return encode_queue_push(state->queue, bytes, size);
}

uint64_t written_bytes(void *context) {
    return sound_writer_bytes(static_cast<sink_state *>(context)->writer);
}

} // namespace

int export_compressed(const char *path, const export_format &format, render_source *source) {
    if (module_path == nullptr || path == nullptr)
        return COMPRESSED_FAILED;
    export_start start(source);
    // Both guards come before anything is rebuilt or opened.
    if (!start.guards_pass(path) || !start.prepare(format.decoder_bits, format.rate))
        return COMPRESSED_FAILED;
    start.say("Exporting audio as %s%s ('%s')\n", format.label, format.rendering_note, path);
    export_file file;
    if (!export_file_open(file, path))
        return COMPRESSED_FAILED;

    const char *name = module_name();
    owned_text message = song_message_with_line_feeds();
    sound_file_format file_format{format.sf_format, loaded_format.channels, loaded_format.rate,
                                  format.compression};
    open_writer writer{
        sound_writer_open(file.replacement.fd, path, file_format, name, message.get())};
    if (writer == nullptr)
        return COMPRESSED_FAILED;

    // Declared after the writer, so that on every way out the queue ends first.
    running_queue queue{encode_queue_start(writer.get(), format.decoder_bits)};
    sink_state state{writer.get(), queue.get()};
    render_job job{.chunk_bytes = format.decoder_bits == 32 ? CHUNK_BYTES_32 : CHUNK_BYTES_16,
                   .sample_bytes = format.decoder_bits / 8,
                   .sink = write_to_file,
                   .context = &state,
                   .progress_bytes = start.progress(written_bytes),
                   .source = source};
    int rendered = render_run(job);
    if (rendered == RENDER_FAILED)
        return COMPRESSED_FAILED;
    // The one way out for a finished file, whether the song ended, was cut or a signal came.
    if (!encode_queue_finish(queue.release()) || !sound_writer_finish(writer.release()))
        return COMPRESSED_FAILED;
    // Without audio the file would be a valid, empty one, but the export counts as failed.
    if (!render_end(file, 1, rendered, start.has_audio(state.bytes > 0)))
        return COMPRESSED_FAILED;
    if (rendered == RENDER_INTERRUPTED)
        return COMPRESSED_INTERRUPTED;
    start.say("\ndone!\n");
    return COMPRESSED_DONE;
}
