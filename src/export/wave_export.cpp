#include "export/wave_export.h"

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "console/fd_write.h"
#include "console/log.h"
#include "console/program_exit.h"
#include "export/export_file.h"
#include "export/export_stream.h"
#include "export/render_loop.h"
#include "library/byte_order.h"
#include "playback/decoder_settings.h"
#include "settings/settings.h"

namespace {

constexpr int WAV_CHUNK_BYTES = 20000;
constexpr int RAW_CHUNK_BYTES = 10000;
constexpr uint32_t WAV_HEADER_BYTES = 44;
constexpr off_t RIFF_SIZE_OFFSET = 4;
constexpr off_t DATA_SIZE_OFFSET = 40;
constexpr int RAW_BIG_ENDIAN = 2;
constexpr int RAW_LITTLE_ENDIAN = 8;

// The header's fixed parts are stored as bytes, so they never depend on the byte order;
// the sizes in them are patched once the length is known.
constexpr unsigned char RIFF_HEAD[20] = {'R', 'I', 'F', 'F', 0,   0,   0,  0, 'W', 'A',
                                         'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0,   0};
constexpr unsigned char DATA_HEAD[8] = {'d', 'a', 't', 'a', 0, 0, 0, 0};
// A stream's sizes are unknown while it is written, and it is never patched: both say so
// with the largest value, as streaming tools write them, and readers read to the end.
constexpr uint32_t UNKNOWN_SIZE = 0xFFFFFFFF;

// Writes all of data, reporting why when it cannot.
int write_whole(int fd, const void *data, size_t size, const char *path) {
    if (write_all(fd, data, size))
        return 1;
    report_export_write_failure("write", path);
    return 0;
}

void put_u16(unsigned char *to, uint16_t value) {
    std::memcpy(to, &value, sizeof value);
}

void put_u32(unsigned char *to, uint32_t value) {
    std::memcpy(to, &value, sizeof value);
}

// Offsets 20-35 of the header, in the format the decoder really renders (a damaged
// settings file may hold values the decoder was never given).
void build_format_body(unsigned char (&body)[16]) {
    auto channels = static_cast<uint16_t>(loaded_format.channels);
    auto rate = static_cast<uint32_t>(loaded_format.rate);
    auto block_align = static_cast<uint16_t>(channels * 2);
    put_u16(body, host_u16(1));
    put_u16(body + 2, host_u16(channels));
    put_u32(body + 4, host_u32(rate));
    put_u32(body + 8, host_u32(rate * block_align));
    put_u16(body + 12, host_u16(block_align));
    put_u16(body + 14, host_u16(16));
}

// Where the samples go once they leave the fade: swapped when asked, then written.
struct sample_file {
    int fd;
    bool swap;
    const char *path;
    uint64_t written = 0;
};

int write_samples(void *context, unsigned char *bytes, size_t size) {
    auto *file = static_cast<sample_file *>(context);
    if (file->swap && size >= 2)
        swap_sample_bytes(bytes, size);
    if (!write_whole(file->fd, bytes, size, file->path))
        return 0;
    file->written += size;
    return 1;
}

uint64_t wav_progress(void *context) {
    return WAV_HEADER_BYTES + static_cast<sample_file *>(context)->written;
}

// Patches the size field at offset.
int patch_u32(int fd, off_t offset, uint32_t value, const char *path) {
    if (lseek(fd, offset, SEEK_SET) != offset) {
        log_system_error("lseek", path);
        return 0;
    }
    uint32_t stored = host_u32(value);
    return write_whole(fd, &stored, sizeof stored, path);
}

// The one ending of a WAVE file, at the song's end and after an interruption alike: both
// sizes are patched to match the samples written. Without audio the file stays a valid,
// empty WAVE, but the export counts as failed.
int finish_wav(int fd, uint32_t total, const char *path) {
    if (!patch_u32(fd, RIFF_SIZE_OFFSET, total - 8, path))
        return 0;
    if (total <= WAV_HEADER_BYTES)
        return 1;
    return patch_u32(fd, DATA_SIZE_OFFSET, total - WAV_HEADER_BYTES, path);
}

} // namespace

uint64_t wave_frame_limit(int channels) {
    return (UINT32_MAX - WAV_HEADER_BYTES) / (static_cast<uint64_t>(channels) * 2);
}

uint32_t export_wav(const char *path, render_source *source) {
    export_start start(source);
    export_file file;
    // The guards come first, so the module's own file is never touched.
    if (!start.guards_pass(path) || !export_file_open(file, path) || !start.prepare(16, 0))
        return 0;
    int fd = file.replacement.fd;
    start.say("Exporting audio to WAV ('%s')\n", path);
    unsigned char body[16];
    build_format_body(body);
    unsigned char riff_head[sizeof RIFF_HEAD];
    unsigned char data_head[sizeof DATA_HEAD];
    std::memcpy(riff_head, RIFF_HEAD, sizeof riff_head);
    std::memcpy(data_head, DATA_HEAD, sizeof data_head);
    if (file.streams) {
        put_u32(riff_head + RIFF_SIZE_OFFSET, UNKNOWN_SIZE);
        put_u32(data_head + 4, UNKNOWN_SIZE);
    }
    if (!write_whole(fd, riff_head, sizeof riff_head, path) ||
        !write_whole(fd, body, sizeof body, path) ||
        !write_whole(fd, data_head, sizeof data_head, path))
        return 0;

    sample_file samples{fd, !is_little_endian(settings), path};
    render_job job{.chunk_bytes = WAV_CHUNK_BYTES,
                   .sample_bytes = 2,
                   .sink = write_samples,
                   .context = &samples,
                   // A stream has no size fields to overflow.
                   .frame_limit = file.streams ? 0 : wave_frame_limit(loaded_format.channels),
                   .format_name = "WAVE",
                   .progress_bytes = start.progress(wav_progress),
                   .source = source};
    int rendered = render_run(job);
    auto total = static_cast<uint32_t>(WAV_HEADER_BYTES + samples.written);
    bool finished = rendered != RENDER_FAILED && (file.streams || finish_wav(fd, total, path));
    if (!render_end(file, finished, rendered, start.has_audio(samples.written > 0)))
        return 0;
    if (exit_signal_number == 0)
        start.say("\ndone!\n");
    // A stream past 4 GiB has no total a size field holds; it was written all the same.
    return total != 0 ? total : 1;
}

uint64_t export_raw_pcm(const char *path, int raw_flags, render_source *source) {
    export_start start(source);
    export_file file;
    if (!start.guards_pass(path) || !export_file_open(file, path) || !start.prepare(16, 0))
        return 0;
    const char *order_name = (raw_flags & RAW_BIG_ENDIAN) != 0      ? "big-endian"
                             : (raw_flags & RAW_LITTLE_ENDIAN) != 0 ? "little-endian"
                             : is_little_endian(settings)           ? "little-endian"
                                                                    : "big-endian";
    start.say("Exporting audio to raw 16-bit PCM, %s, sampling rate: %.3f kHz\n", order_name,
              loaded_format.rate / 1000.0);
    // The samples are in memory in the order the settings name; they are exchanged only
    // when the order asked for is the other one.
    bool little = is_little_endian(settings) != 0;
    bool swap = ((raw_flags & RAW_BIG_ENDIAN) != 0 && little) ||
                ((raw_flags & RAW_LITTLE_ENDIAN) != 0 && !little);

    sample_file samples{file.replacement.fd, swap, path};
    render_job job{.chunk_bytes = RAW_CHUNK_BYTES,
                   .sample_bytes = 2,
                   .sink = write_samples,
                   .context = &samples,
                   .source = source};
    // Raw samples need no header: the fade's tail is all the finishing they take.
    int rendered = render_run(job);
    if (!render_end(file, rendered != RENDER_FAILED, rendered,
                    start.has_audio(samples.written > 0)))
        return 0;
    if (exit_signal_number == 0)
        start.say("done!\n");
    return samples.written;
}
