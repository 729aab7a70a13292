#pragma once
// Loading a module file into the decoder and releasing it.

#include <cstddef>

#include "playback/decoder.h"

/// Zeroed bytes the loader puts after a module's data before handing it to the decoder,
/// whose readers of damaged S3M and XM headers read a little past the end they are given.
inline constexpr size_t DECODER_READ_SLACK = 65536;

/// Loads the file named by module_path (trailing blanks are trimmed in place) and keeps
/// the file's bytes for later reloads. On success loaded_module is set and nothing is
/// printed (the callers that show the information table print it); on failure the
/// reason is reported (a file the decoder refuses is silent) and module_path is null
/// again, an owned path freed. Callers release any previous module first.
void load_module();

/// Releases the current module and loads a copy of path, which the caller keeps: the
/// module never depends on the caller's text afterwards. Returns 1 when the module is
/// loaded; 0 with no module loaded, after load_module's reports, or after reporting that
/// memory ran out.
int open_module(const char *path);

/// open_module, which reports every failure but one; this reports that one too, a file
/// the decoder refuses, by name ("\"%s\": %s\n"), when report_refusal is 1. Returns what
/// open_module returns.
int open_module_reported(const char *path, int report_refusal);

/// Makes the loaded module render in the format the settings and sample_bits ask for
/// now: when that differs from loaded_format, the decoder's module is built anew from the
/// kept bytes (never from the path) and put at the order module_order reported. Returns
/// 1 when the module renders in the wanted format; 0 when no module is loaded, or after
/// reporting that memory ran out, with the old module and its format still in place.
int reload_module();

/// Builds the loaded module anew from its kept bytes in the format the settings and
/// sample_bits ask for, from the state a fresh process has: the decoder's random
/// variation seeded as at start-up and its effect state (reverb, bass, surround) cleared,
/// so that the same song renders alike whatever was rendered or played before. The module
/// stays at its order. Returns 1; 0 when no module is loaded, or after reporting that
/// memory ran out, with the old module and its format still in place.
int restart_module();

/// Makes engine the one modules are built with. A loaded module is built anew by it
/// from the kept bytes, in the format the settings ask for and at the order module_order
/// reported, the old one unloaded. Returns 1; 0 when engine refuses the bytes or memory
/// runs out, with the old module and engine in place.
int switch_module_engine(const decoder_ops *engine);

/// A second module of the loaded one, built by the current engine from the kept bytes as
/// configured last (the format the loaded one was built in, when nothing changed since),
/// with the muting chosen; null when the engine refuses or memory runs out. The caller
/// owns it (current_decoder->unload), and may render it on a thread of its own while no
/// other module is loaded, unloaded or configured.
decoder_module *copy_loaded_module();

/// The number of positions in the loaded module's order list: its orders are 0 up to
/// one less. Needs a loaded module.
int module_order_count();

/// Seeks the loaded module to order and remembers it until rendering starts.
void seek_module_order(int order);

/// The order the loaded module stands at: the one sought last, while nothing has been
/// rendered since, else the decoder's current order.
int module_order();

/// Tells the loader that rendering is about to start, so the decoder's own order counts
/// from now on. Called where playback and exports apply the decoder settings.
void module_rendering_starts();

/// 1 when a stop order is set (stop_order above 0) and the loaded module's decoder has
/// reached it: where an export ends.
int module_reached_stop_order();

/// Releases the loaded module and its kept bytes, if any, and frees an owned module_path.
void unload_module();

/// A text for the reason of the last failed load_module, for the caller's report:
/// the system's error text, or a description when the system reported no error.
const char *module_load_failure();

/// 1 when the last failed load was of a file the decoder refuses, which the loader does
/// not report itself; else 0.
int module_load_refused();
