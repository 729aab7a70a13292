#include "export/stem_export.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

#include "console/log.h"
#include "console/program_exit.h"
#include "export/export_file.h"
#include "export/export_formats.h"
#include "export/render_loop.h"
#include "playback/channel_mute.h"
#include "playback/module_copy.h"
#include "playback/module_facts.h"
#include "playback/module_loader.h"
#include "playback/module_state.h"

namespace {

constexpr auto PROGRESS_INTERVAL = std::chrono::milliseconds(200);

// "ch03" or "in12": what names a stem of kind.
std::string stem_tag(int kind, int number, int digits) {
    char tag[32];
    std::snprintf(tag, sizeof tag, "%s%0*d", kind == STEMS_CHANNELS ? "ch" : "in", digits, number);
    return tag;
}

// One stem: its file, its module and what became of it.
struct stem {
    std::string path;
    render_source source;
    int written = 0;
};

// The stems handed out to the workers and the count finished; the only state they share.
struct stem_queue {
    stem_queue(std::vector<stem> &all, const export_format &written_as, int stem_kind)
        : stems(all), format(written_as), kind(stem_kind) {}
    std::vector<stem> &stems;
    const export_format &format;
    int kind;
    std::atomic<size_t> next{0};
    std::atomic<bool> out_of_memory{false};
    // Held while a module is built or released: loading reads the engine's settings,
    // which only one thread at a time may touch.
    std::mutex building;
    std::mutex lock;
    std::condition_variable finished_one;
    size_t finished = 0;
    int working = 0; ///< workers not yet returned
};

// The module of stem index (from 0) of count: the loaded module's copy, where its export
// starts, every other channel or instrument muted. Null when memory ran out.
decoder_module *build_stem_module(int kind, int index, int count) {
    decoder_module *module = copy_loaded_module();
    if (module == nullptr)
        return nullptr;
    module_copy_start(module, static_cast<int>(start_order));
    if (kind == STEMS_CHANNELS)
        module_copy_solo_channel(module, index);
    else
        module_copy_solo_instrument(module, index, count);
    return module;
}

// Renders one stem on a module of its own, built when its turn comes and released when
// written, so that the job holds one module a worker whatever the count of stems.
void render_stem(stem_queue &queue, size_t index) {
    stem &one = queue.stems[index];
    {
        std::lock_guard<std::mutex> hold(queue.building);
        one.source.module = build_stem_module(queue.kind, static_cast<int>(index),
                                              static_cast<int>(queue.stems.size()));
    }
    if (one.source.module == nullptr) {
        queue.out_of_memory = true;
        return;
    }
    one.written = queue.format.write(one.path.c_str(), queue.format, &one.source);
    std::lock_guard<std::mutex> hold(queue.building);
    module_copy_release(one.source.module);
    one.source.module = nullptr;
}

// A worker: takes stems until none is left, a signal came or memory ran out, then says
// it is done.
void render_stems(stem_queue &queue) {
    for (;;) {
        size_t index = queue.next.fetch_add(1);
        bool more = index < queue.stems.size() && exit_signal_number == 0 && !queue.out_of_memory;
        if (more)
            render_stem(queue, index);
        std::lock_guard<std::mutex> hold(queue.lock);
        if (more)
            ++queue.finished;
        else
            --queue.working;
        queue.finished_one.notify_one();
        if (!more)
            return;
    }
}

// The bits and rate each format renders at, as its exporter prepares the loaded module.
int format_bits(const export_format &format) {
    if (format.sf_format != 0)
        return format.decoder_bits;
    return format.kind == EXPORT_AIFF ? 32 : 16;
}

int stem_count(int kind) {
    if (kind == STEMS_CHANNELS)
        return static_cast<int>(module_channel_count());
    unsigned int instruments = module_instrument_count();
    return static_cast<int>(instruments != 0 ? instruments : module_sample_count());
}

int worker_count(int jobs, size_t stems) {
    long online = sysconf(_SC_NPROCESSORS_ONLN);
    size_t wanted = jobs > 0     ? static_cast<size_t>(jobs)
                    : online > 0 ? static_cast<size_t>(online)
                                 : 1;
    return static_cast<int>(std::min(wanted, stems));
}

// Runs the workers and shows one progress line until every stem is done. Where no thread
// can be started, this thread renders what is left.
void run_workers(stem_queue &queue, int workers) {
    std::vector<std::thread> threads;
    for (int started = 0; started < workers; ++started) {
        {
            std::lock_guard<std::mutex> hold(queue.lock);
            ++queue.working;
        }
        try {
            threads.emplace_back(render_stems, std::ref(queue));
        } catch (const std::system_error &) {
            std::lock_guard<std::mutex> hold(queue.lock);
            --queue.working;
            break;
        }
    }
    if (threads.empty()) {
        queue.working = 1;
        render_stems(queue);
    }
    size_t total = queue.stems.size();
    std::unique_lock<std::mutex> hold(queue.lock);
    size_t shown = SIZE_MAX;
    for (;;) {
        // The line changes only when a stem is finished.
        if (queue.finished != shown) {
            shown = queue.finished;
            log_info("%zu of %zu stems rendered  \r", shown, total);
            std::fflush(stdout);
        }
        // Once a signal came the workers finish the stems they have and take no more.
        if (queue.working == 0)
            break;
        queue.finished_one.wait_for(hold, PROGRESS_INTERVAL);
    }
    hold.unlock();
    for (std::thread &thread : threads)
        thread.join();
}

// "ch03, ch07" for the stems of kind that stayed silent.
std::string silent_list(const std::vector<stem> &stems, int kind, int digits) {
    std::string list;
    for (size_t index = 0; index < stems.size(); ++index) {
        if (stems[index].source.audible || !stems[index].source.rendered)
            continue;
        list += (list.empty() ? "" : ", ") + stem_tag(kind, static_cast<int>(index) + 1, digits);
    }
    return list;
}

int render_all_stems(const char *path, const export_format &format, int kind, int jobs) {
    if (!channel_mute_supported() ||
        (kind == STEMS_INSTRUMENTS && current_decoder->mute_instrument == nullptr)) {
        log_error("%s\n", CHANNEL_MUTE_UNSUPPORTED);
        return 0;
    }
    if (format.kind == EXPORT_IT) {
        log_error("stems are audio: choose an audio format\n");
        return 0;
    }
    int count = stem_count(kind);
    if (count <= 0) {
        log_error("the module has no %s to take apart\n",
                  kind == STEMS_CHANNELS ? "channels" : "instruments or samples");
        return 0;
    }
    int digits = count > 99 ? 3 : 2;
    std::vector<stem> stems(static_cast<size_t>(count));
    for (int index = 0; index < count; ++index)
        stems[static_cast<size_t>(index)].path = stem_file_name(path, kind, index + 1, digits);
    // Every name before the first render: none may be the module's own file.
    for (const stem &one : stems)
        if (!export_may_write(one.path.c_str()))
            return 0;
    interrupt_recorder interrupts;
    if (!render_prepare(format_bits(format), format.rate))
        return 0;
    // As the AIFF export leaves it: then no stem's writer changes the shared message.
    if (format.kind == EXPORT_AIFF)
        module_message_use_line_feeds();
    log_info("Exporting %d stems, %s to %s\n", count, stems.front().path.c_str(),
             stems.back().path.c_str());
    stem_queue queue{stems, format, kind};
    run_workers(queue, worker_count(jobs, stems.size()));
    if (queue.out_of_memory) {
        log_info("\n");
        report_out_of_memory();
        return 0;
    }

    int written = 0;
    bool failed = false;
    for (const stem &one : stems) {
        if (one.written != 0)
            ++written;
        else if (one.source.audible || (!one.source.rendered && exit_signal_number == 0))
            failed = true;
    }
    log_info("\n%d stems written\n", written);
    std::string silent = silent_list(stems, kind, digits);
    if (!silent.empty())
        log_info("silent, not written: %s\n", silent.c_str());
    return failed ? 0 : 1;
}

} // namespace

std::string stem_file_name(const char *path, int kind, int number, int digits) {
    std::string name = path;
    size_t slash = name.rfind('/');
    size_t base = slash == std::string::npos ? 0 : slash + 1;
    // A dot that begins the name (".hidden") starts no extension.
    size_t dot = name.rfind('.');
    size_t at = dot != std::string::npos && dot > base ? dot : name.size();
    return name.insert(at, "-" + stem_tag(kind, number, digits));
}

int export_stems(const char *path, const export_format &format, int kind, int jobs) {
    // The names and the records of the stems are the job's only allocations of its own.
    try {
        return render_all_stems(path, format, kind, jobs);
    } catch (const std::bad_alloc &) {
        exit_out_of_memory();
    }
}
