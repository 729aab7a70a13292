/*
 * Answers questions about the loaded module by handing loaded_module to the matching operation of
 * current_decoder, so each result is what the current engine reports. Most functions forward
 * unchanged; the subsong queries fall back where the engine lacks the operation, and the line-feed
 * rewrite edits the decoder's own message text in place, which module_message then returns.
 */
#include "playback/module_facts.h"

#include "playback/decoder.h"
#include "playback/module_state.h"

const char *module_name() {
    return current_decoder->name_text(loaded_module);
}

const char *module_message() {
    return current_decoder->message(loaded_module);
}

void module_message_use_line_feeds() {
    // Writes through the decoder's pointer, so later module_message calls see the change; "a\r\nb"
    // becomes "a\n\nb", a CR LF turning into two LFs.
    char *message = current_decoder->message(loaded_module);
    if (message == nullptr)
        return;
    for (char *at = message; *at != '\0'; ++at)
        if (*at == '\r')
            *at = '\n';
}

int32_t module_type() {
    return current_decoder->type(loaded_module);
}

int32_t module_length_ms() {
    return current_decoder->length_ms(loaded_module);
}

int module_subsong_count() {
    // An engine with no subsong operation counts as a single subsong.
    if (current_decoder->subsong_count == nullptr)
        return 1;
    return current_decoder->subsong_count(loaded_module);
}

int32_t module_subsong_length_ms(int subsong) {
    // Without a per-subsong length the whole song's length is returned, whatever subsong is.
    if (current_decoder->subsong_length_ms == nullptr)
        return module_length_ms();
    return current_decoder->subsong_length_ms(loaded_module, subsong);
}

unsigned int module_channel_count() {
    return current_decoder->channel_count(loaded_module);
}

unsigned int module_sample_count() {
    return current_decoder->sample_count(loaded_module);
}

unsigned int module_instrument_count() {
    return current_decoder->instrument_count(loaded_module);
}

unsigned int module_stored_pattern_count() {
    return current_decoder->stored_pattern_count(loaded_module);
}

unsigned int module_sample_name(unsigned int number, char *destination) {
    // number goes to the decoder unchanged, and no bound on destination is checked here.
    return current_decoder->sample_name(loaded_module, number, destination);
}

unsigned int module_instrument_name(unsigned int number, char *destination) {
    return current_decoder->instrument_name(loaded_module, number, destination);
}

int module_read(void *buffer, int size) {
    return current_decoder->read(loaded_module, buffer, size);
}

void module_seek(int order) {
    current_decoder->seek_order(loaded_module, order);
}

int module_current_order() {
    return current_decoder->current_order(loaded_module);
}

int module_current_pattern() {
    return current_decoder->current_pattern(loaded_module);
}

int module_current_row() {
    return current_decoder->current_row(loaded_module);
}

int module_current_tempo() {
    return current_decoder->current_tempo(loaded_module);
}

int module_pattern_rows(int pattern) {
    return current_decoder->pattern_rows(loaded_module, pattern);
}

decoder_cell module_pattern_cell(int pattern, int row, int channel) {
    return current_decoder->pattern_cell(loaded_module, pattern, row, channel);
}

void module_set_volume(unsigned int volume) {
    // volume is passed through unchanged, with no clamping here.
    current_decoder->set_volume(loaded_module, volume);
}
