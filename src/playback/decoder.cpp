/*
 * Keeps every engine in one table ended by a null row, with the default first. Lookup by name and
 * the two listing lines are read from that table, and current_decoder starts on the engine in the
 * table's first row.
 */
#include "playback/decoder.h"

#include <cstring>

#include "playback/engine_modplug.h"
#include "playback/engine_openmpt.h"

const decoder_ops *const decoder_engines[] = {&modplug_decoder, &decoder_openmpt, nullptr};

const decoder_ops *current_decoder = &modplug_decoder;

std::string decoder_engine_names() {
    std::string names;
    for (const decoder_ops *const *engine = decoder_engines; *engine != nullptr; ++engine)
        names += (names.empty() ? "" : ", ") + std::string((*engine)->name);
    return names;
}

std::string decoder_engine_versions() {
    std::string line = "engines:";
    for (const decoder_ops *const *engine = decoder_engines; *engine != nullptr; ++engine) {
        // Only the first row opens with a space and gets the default mark, so two engines read
        // "engines: modplug (libmodplug …, the default), openmpt (…)".
        line += std::string(engine == decoder_engines ? " " : ", ") + (*engine)->name + " (" +
                (*engine)->library_version();
        line += engine == decoder_engines ? ", the default)" : ")";
    }
    return line;
}

const decoder_ops *find_decoder_engine(const char *name) {
    for (const decoder_ops *const *engine = decoder_engines; *engine != nullptr; ++engine)
        if (std::strcmp((*engine)->name, name) == 0)
            return *engine;
    return nullptr;
}
