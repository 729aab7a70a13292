#pragma once
// What the layers above ask of the loaded module: its texts, counts and length, and
// rendering it chunk by chunk. Each function is one operation of the current decoder
// engine on the loaded module, so that nothing above playback/ talks to an engine itself.
// Every one needs a loaded module.

#include <cstdint>

#include "playback/decoder.h"

/// The song's name as stored in the file; may be null.
const char *module_name();

/// The song message, its lines ending in CR; null when the module has none. The text
/// belongs to the decoder and lives as long as the module.
const char *module_message();

/// Turns every CR of the decoder's own copy of the message into an LF, so that whatever
/// reads it afterwards sees Unix line ends. Nothing happens without a message.
void module_message_use_line_feeds();

/// The decoder's format value: one bit set names the file's format (see module_type_text).
int32_t module_type();

/// The decoder's length of the song in milliseconds (libmodplug: an estimate, rounded to
/// whole seconds).
int32_t module_length_ms();

/// The number of subsongs: 1 where the engine knows none.
int module_subsong_count();

/// The length of subsong (from 0, below module_subsong_count) in milliseconds.
int32_t module_subsong_length_ms(int subsong);

/// The number of channels, of samples and of instruments.
unsigned int module_channel_count();
unsigned int module_sample_count();
unsigned int module_instrument_count();

/// The number of patterns stored in the file (not the length of the order list, which
/// module_order_count gives).
unsigned int module_stored_pattern_count();

/// Copies the name of sample (or instrument) number, counting from 1, into destination
/// and returns the length the decoder reports. The decoder writes as much as the file
/// holds, with no bound: destination must be far larger than any sane name.
unsigned int module_sample_name(unsigned int number, char *destination);
unsigned int module_instrument_name(unsigned int number, char *destination);

/// Renders the next size bytes at most into buffer in the loaded format; returns the
/// number of bytes rendered, 0 at the song's end.
int module_read(void *buffer, int size);

/// Puts the decoder at order position order, as the decoder alone sees it (the loader's
/// seek_module_order also remembers it for module_order).
void module_seek(int order);

/// The order position the decoder is playing now.
int module_current_order();

/// The pattern, row and tempo the decoder is playing now.
int module_current_pattern();
int module_current_row();
int module_current_tempo();

/// The rows of pattern, or -1 when the decoder has no cells for it.
int module_pattern_rows(int pattern);

/// The cell at row and channel (counting from 0) of pattern, which has that row; channel
/// below module_channel_count.
decoder_cell module_pattern_cell(int pattern, int row, int channel);

/// Sets the master volume, 1..768 with 128 the decoder's own level.
void module_set_volume(unsigned int volume);
