#include "playback/module_facts.h"

#include "playback/module_state.h"

namespace {

// The decoder keeps its patterns in 240 slots and answers null for an empty slot and for
// every number past them.
constexpr int DECODER_PATTERN_SLOTS = 256;

} // namespace

const char *module_name() {
    return ModPlug_GetName(loaded_module);
}

const char *module_message() {
    return ModPlug_GetMessage(loaded_module);
}

void module_message_use_line_feeds() {
    char *message = ModPlug_GetMessage(loaded_module);
    if (message == nullptr)
        return;
    for (char *at = message; *at != '\0'; ++at)
        if (*at == '\r')
            *at = '\n';
}

int32_t module_type() {
    return ModPlug_GetModuleType(loaded_module);
}

int32_t module_length_ms() {
    return ModPlug_GetLength(loaded_module);
}

unsigned int module_channel_count() {
    return ModPlug_NumChannels(loaded_module);
}

unsigned int module_sample_count() {
    return ModPlug_NumSamples(loaded_module);
}

unsigned int module_instrument_count() {
    return ModPlug_NumInstruments(loaded_module);
}

unsigned int module_stored_pattern_count() {
    unsigned count = 0;
    for (int pattern = 0; pattern < DECODER_PATTERN_SLOTS; ++pattern) {
        unsigned rows = 0;
        if (ModPlug_GetPattern(loaded_module, pattern, &rows) != nullptr)
            ++count;
    }
    return count;
}

unsigned int module_sample_name(unsigned int number, char *destination) {
    return ModPlug_SampleName(loaded_module, number, destination);
}

unsigned int module_instrument_name(unsigned int number, char *destination) {
    return ModPlug_InstrumentName(loaded_module, number, destination);
}

int module_read(void *buffer, int size) {
    return ModPlug_Read(loaded_module, buffer, size);
}

void module_seek(int order) {
    ModPlug_SeekOrder(loaded_module, order);
}

int module_current_order() {
    return ModPlug_GetCurrentOrder(loaded_module);
}
