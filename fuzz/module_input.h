#pragma once
// What the two decoder targets share: the input written to a module file and loaded as
// the program loads one named on the command line, and the program's work on the loaded
// module's texts.

#include <cstddef>
#include <cstdint>

/// Once, from LLVMFuzzerInitialize after fuzz_setup: the names of the files the targets
/// write, /dev/null for the name lists, and the chunk decode_chunks reads into.
void module_input_setup();

/// Writes the input to the module file and loads it through load_module with the
/// settings as they stand. Returns 1 when the module loaded, 0 when it was refused.
int load_module_input(const uint8_t *data, size_t size);

/// The program's work on the loaded module's texts: the sample and instrument name
/// lists, message (the module's, or null) through the pager and into a file, and the JSON
/// description, which must parse back.
void exercise_module_texts(const char *message);

/// Exactly one chunk of MIX_BUFFER_SIZE bytes, on the heap, so that ASan sees a render
/// writing past it.
unsigned char *module_chunk();
