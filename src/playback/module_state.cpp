/*
 * Defines the single loaded module's shared state, with no module loaded at start.
 */
#include "playback/module_state.h"

char *module_path = nullptr;
int module_path_owned = 0;
decoder_module *loaded_module = nullptr;
uint32_t start_order = 0;
int32_t stop_order = -1;
