#include "playback/module_loader.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "console/fd_write.h"
#include "console/log.h"
#include "console/program_exit.h"
#include "console/text.h"
#include "playback/channel_mute.h"
#include "playback/decoder.h"
#include "playback/decoder_settings.h"
#include "playback/module_facts.h"
#include "playback/module_state.h"
#include "playback/song_position.h"
#include "settings/settings.h"

namespace {

// Why the last load failed, for the start-up sequence's report: the system's error
// number where the system gave one, else a description (never a misleading "Success").
int failure_errno = 0;
const char *failure_text = nullptr;

// The text of a file the decoder refuses: the loader itself stays silent about it, and
// its callers report it with their own context.
constexpr const char *REFUSED_TEXT = "not a module the decoder can read";

// The loaded module's file as it was read: its bytes, then DECODER_READ_SLACK zeroes.
// Kept while the module is loaded, so that a reload builds the module the user opened,
// whatever has become of its path since (a cd, a replaced or a removed file).
unsigned char *kept_bytes = nullptr;
size_t kept_size = 0;

// The order a seek put the module at, as long as nothing has been rendered since: the
// decoder reports its current order only once it has played into it. -1 otherwise.
int sought_order = -1;

void record_failure(int error_number, const char *text) {
    failure_errno = error_number;
    failure_text = text;
}

// A failed load leaves no module: an owned path is freed, a borrowed one forgotten.
void release_path() {
    if (module_path_owned)
        std::free(module_path);
    module_path_owned = 0;
    module_path = nullptr;
}

void forget_kept_bytes() {
    std::free(kept_bytes);
    kept_bytes = nullptr;
    kept_size = 0;
}

struct buffer_freer {
    void *data;
    ~buffer_freer() { std::free(data); }
};

// Reads exactly size bytes; 0 after a report when the file ends early or read fails,
// with the system's reason recorded where there is one.
int read_whole_file(int fd, unsigned char *buffer, size_t size) {
    size_t have = 0;
    while (have < size) {
        ssize_t got = read(fd, buffer + have, size - have);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            int error_number = errno;
            log_error("CAN'T read(): %s\n", std::strerror(error_number));
            record_failure(error_number, nullptr);
            return 0;
        }
        if (got == 0) {
            log_error("CAN'T read(): %s\n", "unexpected end of file");
            record_failure(0, "the file could not be read");
            return 0;
        }
        have += static_cast<size_t>(got);
    }
    return 1;
}

// Reads the file at path whole into a new buffer followed by DECODER_READ_SLACK zeroes
// and sets size to the file's size. Null after a report, with the reason recorded.
unsigned char *read_module_file(const char *path, size_t &size) {
    struct stat status;
    if (stat(path, &status) != 0) {
        int error_number = errno;
        log_error("CAN'T stat(\"%s\"): %s\n", path, std::strerror(error_number));
        record_failure(error_number, nullptr);
        return nullptr;
    }
    // Reported as reading it would, also where the file system gives a directory no size.
    if (S_ISDIR(status.st_mode)) {
        log_error("CAN'T read(): %s\n", std::strerror(EISDIR));
        record_failure(EISDIR, nullptr);
        return nullptr;
    }
    if (status.st_size == 0) {
        log_error("size of \"%s\" is zero!\n", path);
        record_failure(0, "the file is empty");
        return nullptr;
    }
    // The decoder takes the size as a signed 32-bit count; a larger file would wrap.
    if (status.st_size > INT32_MAX) {
        log_error("size of \"%s\" is too large!\n", path);
        record_failure(0, "the file is too large");
        return nullptr;
    }
    int fd = open(path, O_RDONLY);
    if (fd < 0) {
        int error_number = errno;
        log_error("CAN'T open(\"%s\"): %s\n", path, std::strerror(error_number));
        record_failure(error_number, nullptr);
        return nullptr;
    }
    fd_closer closer{fd};
    size = static_cast<size_t>(status.st_size);
    // The decoder's readers of damaged S3M and XM headers read a little past the end of
    // the data they are given; a zeroed tail keeps those reads inside memory of ours.
    buffer_freer freer{std::calloc(size + DECODER_READ_SLACK, 1)};
    if (freer.data == nullptr)
        exit_out_of_memory();
    auto *bytes = static_cast<unsigned char *>(freer.data);
    if (!read_whole_file(fd, bytes, size))
        return nullptr;
    freer.data = nullptr;
    return bytes;
}

// The decoder's module for data, in the format pushed last; null when the decoder
// refuses the data or runs out of memory.
// Every module built renders the chosen subsong.
decoder_module *decode(const unsigned char *data, size_t size) {
    decoder_module *module = current_decoder->load(data, size);
    if (module != nullptr)
        select_chosen_subsong(module);
    return module;
}

// Makes format the one of the loaded module again, on a decoder that keeps one format for
// all its modules (where each module keeps its own, the next load takes it anyway).
void restore_decoder_format(decoder_format format) {
    push_decoder_settings(format);
    if (current_decoder->apply_format != nullptr)
        current_decoder->apply_format();
}

} // namespace

void load_module() {
    if (module_path == nullptr)
        return;
    trim_right(module_path);
    size_t size = 0;
    unsigned char *bytes = read_module_file(module_path, size);
    if (bytes == nullptr) {
        release_path();
        return;
    }
    push_decoder_settings();
    decoder_module *module = decode(bytes, size);
    if (module == nullptr) {
        std::free(bytes);
        record_failure(0, REFUSED_TEXT);
        release_path();
        return;
    }
    loaded_module = module;
    loaded_format = wanted_decoder_format();
    channel_mute_apply(module, module_channel_count());
    forget_kept_bytes();
    kept_bytes = bytes;
    kept_size = size;
    sought_order = -1;
}

int open_module(const char *path) {
    unload_module();
    module_path = copy_string(path);
    if (module_path == nullptr) {
        report_out_of_memory();
        record_failure(ENOMEM, nullptr);
        return 0;
    }
    module_path_owned = 1;
    load_module();
    return module_path != nullptr ? 1 : 0;
}

int open_module_reported(const char *path, int report_refusal) {
    if (open_module(path))
        return 1;
    if (report_refusal && module_load_refused())
        log_error("\"%s\": %s\n", path, module_load_failure());
    return 0;
}

namespace {

// A decoder with one mixer for all its modules resets its effect state (reverb, bass,
// surround) only when its format changes: applying another format, then the real one,
// clears what an earlier render left there.
void clear_mixer_state(decoder_format format) {
    decoder_format other = format;
    other.rate = format.rate == DEFAULT_SAMPLE_RATE ? DEFAULT_SAMPLE_RATE / 2 : DEFAULT_SAMPLE_RATE;
    restore_decoder_format(other);
}

// Builds the module anew from the kept bytes in format, at order, with current_decoder,
// the loaded module being previous's. Returns 1, or 0 with the old module, its engine and
// its format in place.
int build_module_again(decoder_format format, int order, const decoder_ops *previous) {
    push_decoder_settings(format);
    decoder_module *module = decode(kept_bytes, kept_size);
    if (module == nullptr) {
        current_decoder = previous;
        restore_decoder_format(loaded_format);
        return 0;
    }
    previous->unload(loaded_module);
    loaded_module = module;
    loaded_format = format;
    channel_mute_apply(module, module_channel_count());
    module_seek(order);
    sought_order = order;
    return 1;
}

// The same with the engine kept. Only memory can be missing: the bytes were a module of
// this engine a moment ago.
int rebuild_module(decoder_format format, int order) {
    if (build_module_again(format, order, current_decoder))
        return 1;
    report_out_of_memory();
    return 0;
}

} // namespace

int switch_module_engine(const decoder_ops *engine) {
    const decoder_ops *previous = current_decoder;
    if (module_path == nullptr || engine == previous) {
        current_decoder = engine;
        return 1;
    }
    // Asked of the old engine, whose module this still is.
    int order = module_order();
    current_decoder = engine;
    decoder_format wanted = wanted_decoder_format();
    // An engine with one mixer for all its modules starts from a cleared one, as at a
    // fresh start.
    if (engine->apply_format != nullptr)
        clear_mixer_state(wanted);
    return build_module_again(wanted, order, previous);
}

int reload_module() {
    if (module_path == nullptr)
        return 0;
    decoder_format wanted = wanted_decoder_format();
    if (wanted == loaded_format)
        return 1;
    return rebuild_module(wanted, module_order());
}

int restart_module() {
    if (module_path == nullptr)
        return 0;
    decoder_format wanted = wanted_decoder_format();
    clear_mixer_state(wanted);
    return rebuild_module(wanted, module_order());
}

decoder_module *copy_loaded_module() {
    if (module_path == nullptr)
        return nullptr;
    decoder_module *module = decode(kept_bytes, kept_size);
    if (module != nullptr)
        channel_mute_apply(module, current_decoder->channel_count(module));
    return module;
}

int module_order_count() {
    return static_cast<int>(current_decoder->order_count(loaded_module));
}

void seek_module_order(int order) {
    module_seek(order);
    sought_order = order;
}

int module_order() {
    return sought_order >= 0 ? sought_order : module_current_order();
}

void module_rendering_starts() {
    sought_order = -1;
}

int module_reached_stop_order() {
    return stop_order > 0 && module_current_order() >= stop_order ? 1 : 0;
}

void unload_module() {
    if (module_path == nullptr)
        return;
    current_decoder->unload(loaded_module);
    forget_kept_bytes();
    sought_order = -1;
    release_path();
}

const char *module_load_failure() {
    return failure_text != nullptr ? failure_text : std::strerror(failure_errno);
}

int module_load_refused() {
    return failure_text == REFUSED_TEXT ? 1 : 0;
}
