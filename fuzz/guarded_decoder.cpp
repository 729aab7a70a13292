// Every module the program hands to a decoder goes through here (the targets are linked
// with --wrap=ModPlug_Load and --wrap=openmpt_module_create_from_memory2). The decoders
// are system libraries without instrumentation, so ASan sees their reads past the end of
// the file data only when they happen to leave mapped memory. The data is copied, followed by the
// zeroed slack the loader gives it, to end right before an inaccessible page instead: any read past
// the slack faults at once, the same way on every run.

#include <cstddef>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

#include <libmodplug/modplug.h>
#include <libopenmpt/libopenmpt.h>

#include "playback/module_loader.h"

extern "C" ModPlugFile *__real_ModPlug_Load(const void *data, int size);

namespace {

// A copy of size bytes of data followed by the zeroed slack, ending right before an
// inaccessible page; the mapping is handed back through mapping and span.
const unsigned char *guarded_copy(const void *data, size_t length, void *&mapping, size_t &span) {
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    span = (length + DECODER_READ_SLACK + page - 1) / page * page + page;
    mapping = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED)
        return nullptr;
    auto *base = static_cast<unsigned char *>(mapping);
    mprotect(base + span - page, page, PROT_NONE);
    unsigned char *copy = base + span - page - length - DECODER_READ_SLACK; // slack stays zero
    std::memcpy(copy, data, length);
    return copy;
}

} // namespace

extern "C" ModPlugFile *__real_ModPlug_Load(const void *data, int size);

extern "C" ModPlugFile *__wrap_ModPlug_Load(const void *data, int size) {
    void *mapping = nullptr;
    size_t span = 0;
    const unsigned char *copy = data != nullptr && size > 0
                                    ? guarded_copy(data, static_cast<size_t>(size), mapping, span)
                                    : nullptr;
    if (copy == nullptr)
        return __real_ModPlug_Load(data, size);
    // The decoder copies what it needs and keeps nothing that points into the data once
    // the load returns, so the copy can go at once; the program's own bytes, which it
    // keeps for reloads, stay untouched.
    ModPlugFile *file = __real_ModPlug_Load(copy, size);
    munmap(mapping, span);
    return file;
}

extern "C" openmpt_module *
__real_openmpt_module_create_from_memory2(const void *data, size_t size, openmpt_log_func logfunc,
                                          void *loguser, openmpt_error_func errfunc, void *erruser,
                                          int *error, const char **error_message,
                                          const openmpt_module_initial_ctl *ctls);

extern "C" openmpt_module *
__wrap_openmpt_module_create_from_memory2(const void *data, size_t size, openmpt_log_func logfunc,
                                          void *loguser, openmpt_error_func errfunc, void *erruser,
                                          int *error, const char **error_message,
                                          const openmpt_module_initial_ctl *ctls) {
    void *mapping = nullptr;
    size_t span = 0;
    const unsigned char *copy =
        data != nullptr && size > 0 ? guarded_copy(data, size, mapping, span) : nullptr;
    if (copy == nullptr)
        return __real_openmpt_module_create_from_memory2(data, size, logfunc, loguser, errfunc,
                                                         erruser, error, error_message, ctls);
    // The library's promise: the data may go once the module is made.
    openmpt_module *module = __real_openmpt_module_create_from_memory2(
        copy, size, logfunc, loguser, errfunc, erruser, error, error_message, ctls);
    munmap(mapping, span);
    return module;
}
