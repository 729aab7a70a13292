#include "playback/decoder.h"

#include <cstring>

#include "playback/engine_modplug.h"
#include "playback/engine_openmpt.h"

const decoder_ops *const decoder_engines[] = {&modplug_decoder, &openmpt_decoder, nullptr};

const decoder_ops *current_decoder = &modplug_decoder;

const decoder_ops *find_decoder_engine(const char *name) {
    for (const decoder_ops *const *engine = decoder_engines; *engine != nullptr; ++engine)
        if (std::strcmp((*engine)->name, name) == 0)
            return *engine;
    return nullptr;
}
