#include "export/sndfile_writer.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include <sndfile.h>

#include "console/fd_write.h"
#include "console/log.h"
#include "console/program_exit.h"
#include "console/utf8_text.h"
#include "export/export_stream.h"

struct sound_writer {
    int fd = -1;
    SNDFILE *sound = nullptr;
    const char *path = nullptr;
    size_t text_limit = 0;
    uint64_t position = 0;        ///< where the next byte goes
    int io_error = 0;             ///< errno of the first failed system call on fd
    bool failed = false;          ///< a failure was told
    bool sizes_in_header = false; ///< AIFF: the header is patched with the sizes
    bool latin1_tags = false;     ///< MP3: the ID3 frames say ISO-8859-1
    /// The target cannot seek: the bytes written so far are where the next one goes.
    bool streams = false;
    uint64_t sent = 0; ///< a stream's bytes written
};

namespace {

void close_writer(sound_writer *writer) {
    if (writer->sound != nullptr)
        sf_close(writer->sound);
    delete writer;
}

// Every byte libsndfile writes passes through these, so that no failed write goes unseen:
// its MP3 writer, for one, ignores what the system says. The first failure is kept and
// told by the next call that returns to the program.
void note_io_error(sound_writer *writer) {
    if (writer->io_error == 0)
        writer->io_error = errno != 0 ? errno : EIO;
}

sf_count_t io_length(void *user) {
    auto *writer = static_cast<sound_writer *>(user);
    if (writer->streams)
        return static_cast<sf_count_t>(writer->sent);
    struct stat status;
    if (fstat(writer->fd, &status) != 0 || !S_ISREG(status.st_mode))
        return static_cast<sf_count_t>(writer->position);
    return status.st_size;
}

// A stream cannot go back: the encoders' seeks to patch a header they wrote before (FLAC's
// totals, MP3's frame count) only move where the writer believes it is, and the bytes
// written there are dropped, leaving the header the readers of a stream expect. Writing
// goes on once the writer is back at the stream's end.
sf_count_t stream_seek(sound_writer *writer, sf_count_t offset, int whence) {
    auto sent = static_cast<sf_count_t>(writer->sent);
    sf_count_t from = whence == SEEK_SET   ? 0
                      : whence == SEEK_CUR ? static_cast<sf_count_t>(writer->position)
                                           : sent;
    if (from + offset < 0)
        return -1;
    writer->position = static_cast<uint64_t>(from + offset);
    return from + offset;
}

sf_count_t io_seek(sf_count_t offset, int whence, void *user) {
    auto *writer = static_cast<sound_writer *>(user);
    if (writer->streams)
        return stream_seek(writer, offset, whence);
    off_t at = lseek(writer->fd, offset, whence);
    if (at < 0)
        return -1;
    writer->position = static_cast<uint64_t>(at);
    return at;
}

sf_count_t io_read(void *to, sf_count_t count, void *user) {
    auto *writer = static_cast<sound_writer *>(user);
    if (writer->streams)
        return 0; // nothing written can be read back
    ssize_t got;
    do
        got = read(writer->fd, to, static_cast<size_t>(count));
    while (got < 0 && errno == EINTR);
    if (got <= 0)
        return 0;
    writer->position += static_cast<uint64_t>(got);
    return got;
}

sf_count_t io_write(const void *from, sf_count_t count, void *user) {
    auto *writer = static_cast<sound_writer *>(user);
    if (writer->io_error != 0)
        return 0;
    if (writer->streams && writer->position != writer->sent) {
        writer->position += static_cast<uint64_t>(count);
        return count;
    }
    if (!write_all(writer->fd, from, static_cast<size_t>(count))) {
        note_io_error(writer);
        return 0;
    }
    writer->position += static_cast<uint64_t>(count);
    if (writer->streams)
        writer->sent = writer->position;
    return count;
}

sf_count_t io_tell(void *user) {
    return static_cast<sf_count_t>(static_cast<sound_writer *>(user)->position);
}

SF_VIRTUAL_IO descriptor_io{io_length, io_seek, io_read, io_write, io_tell};

// Tells that call failed on the file, as every exporter tells it: a system call with errno's
// reason (EIO when libsndfile failed without a system error, so the report never reads
// "Success"). Only a file's first failure is told. Returns 0, for the caller to return.
int report_failure(sound_writer *writer, const char *call) {
    if (!writer->failed) {
        if (writer->io_error != 0)
            errno = writer->io_error;
        else if (errno == 0)
            errno = EIO;
        report_export_write_failure(call, writer->path);
    }
    writer->failed = true;
    return 0;
}

// libsndfile refuses an empty text; a tag that would be empty is left out. Converted, the
// tags are UTF-8, as the compressed formats hold them and a module's bytes need not be:
// libsndfile's FLAC writer even frees memory twice when handed a tag that is not valid
// UTF-8. Kept as given, a text is cut to what the format's readers take. MP3's ID3 frames
// are marked ISO-8859-1 by the encoder, so they get that.
int set_tag(sound_writer *writer, int kind, const char *text) {
    if (text == nullptr || text[0] == '\0')
        return 1;
    std::string tag;
    try {
        if (writer->text_limit != 0)
            tag.assign(text, strnlen(text, writer->text_limit));
        else if (writer->latin1_tags)
            append_module_text_latin1(tag, text, std::strlen(text));
        else
            append_module_text_utf8(tag, text, std::strlen(text));
    } catch (const std::bad_alloc &) {
        exit_out_of_memory();
    }
    return sf_set_string(writer->sound, kind, tag.c_str()) == 0 ? 1 : 0;
}

int write_result(sound_writer *writer, sf_count_t written, size_t count) {
    if (written == static_cast<sf_count_t>(count) && writer->io_error == 0)
        return 1;
    return report_failure(writer, "write");
}

} // namespace

sound_writer *sound_writer_open(int fd, const char *path, const sound_file_format &format,
                                const char *title, const char *comment) {
    auto *writer = new (std::nothrow) sound_writer;
    if (writer == nullptr)
        exit_out_of_memory();
    writer->fd = fd;
    writer->path = path;
    writer->text_limit = format.text_limit;
    writer->sizes_in_header = (format.sf_format & SF_FORMAT_TYPEMASK) == SF_FORMAT_AIFF;
    writer->latin1_tags = (format.sf_format & SF_FORMAT_TYPEMASK) == SF_FORMAT_MPEG;
    writer->streams = descriptor_streams(fd) != 0;
    SF_INFO info{};
    info.samplerate = format.rate;
    info.channels = format.channels;
    info.format = format.sf_format;
    // A format libsndfile cannot write is an invalid argument to the system's way of telling.
    if (sf_format_check(&info) == SF_FALSE) {
        errno = EINVAL;
        report_failure(writer, "write");
        close_writer(writer);
        return nullptr;
    }
    errno = 0;
    writer->sound = sf_open_virtual(&descriptor_io, SFM_WRITE, &info, writer);
    if (writer->sound == nullptr) {
        report_failure(writer, "write");
        close_writer(writer);
        return nullptr;
    }
    // The encoders take their level and put their tags in the stream's first pages: both
    // are set before any sample.
    double level = format.compression;
    bool level_taken = level < 0 || sf_command(writer->sound, SFC_SET_COMPRESSION_LEVEL, &level,
                                               sizeof level) == SF_TRUE;
    if (!level_taken || !set_tag(writer, SF_STR_TITLE, title) ||
        !set_tag(writer, SF_STR_COMMENT, comment) || writer->io_error != 0) {
        report_failure(writer, "write");
        close_writer(writer);
        return nullptr;
    }
    return writer;
}

int sound_writer_write16(sound_writer *writer, const int16_t *samples, size_t count) {
    static_assert(sizeof(short) == sizeof(int16_t));
    auto items = static_cast<sf_count_t>(count);
    errno = 0;
    return write_result(writer, sf_write_short(writer->sound, samples, items), count);
}

int sound_writer_write32(sound_writer *writer, const int32_t *samples, size_t count) {
    static_assert(sizeof(int) == sizeof(int32_t));
    auto items = static_cast<sf_count_t>(count);
    errno = 0;
    return write_result(writer, sf_write_int(writer->sound, samples, items), count);
}

uint64_t sound_writer_bytes(const sound_writer *writer) {
    return writer->position;
}

int sound_writer_finish(sound_writer *writer) {
    if (writer == nullptr)
        return 1;
    // A header that holds the sizes is a write of its own before the close, so its failure
    // is told as one. The update reports nothing itself; a failed write shows in the error.
    // The encoders' streams have no such header, and the update would break them.
    if (writer->sizes_in_header) {
        errno = 0;
        sf_command(writer->sound, SFC_UPDATE_HEADER_NOW, nullptr, 0);
        if (sf_error(writer->sound) != SF_ERR_NO_ERROR)
            report_failure(writer, "write");
    }
    // sf_close writes the final header (and the encoders' last frames) before it returns.
    errno = 0;
    int result = sf_close(writer->sound);
    int error_number = writer->io_error;
    bool io_failed = error_number != 0;
    if (result != 0 && error_number == 0)
        error_number = errno != 0 ? errno : EIO;
    const char *path = writer->path;
    bool told = writer->failed;
    delete writer;
    if (error_number == 0)
        return 1;
    if (told)
        return 0;
    errno = error_number;
    log_system_error(io_failed ? "write" : "close", path);
    return 0;
}
