#pragma once
// Rendering the loaded module through the decoder at 16 bits into a WAVE file or a raw
// PCM file. Both export from start_order up to stop_order and leave sample_bits at 16.
// A SIGINT, SIGTERM, SIGHUP or SIGPIPE during an export is only recorded: the samples end
// after the last whole chunk, the file is finished as at the song's end (no "done"), and
// the caller then acts on exit_signal_number. A file that cannot be opened or written is
// reported as "CAN'T <call>(\"<path>\"): <reason>" through log_error. Both write through
// export_file: a failed export leaves no file of its own and any earlier one untouched.
// Both render from a fresh decoder state (render_prepare) through the one render loop,
// whose bounds stop a song that does not end.

#include <cstdint>

#include "export/render_loop.h"

/// The most frames a 16-bit WAVE file of channels channels holds: its sizes are 32 bits.
uint64_t wave_frame_limit(int channels);

/// Renders the loaded module into a WAVE file at path (mode 0644 for a new file): the
/// 44-byte header, then the 16-bit samples; every multi-byte field and sample is in the
/// byte order settings.little_endian names. Reports progress through log_info. Returns the
/// file's size in bytes (header included), or 0 when path is the module's own file or the
/// loop count endless (reported by the guards), when it cannot be opened or written, when
/// the song yields no audio (no file then), or when a bound stopped it: past
/// wave_frame_limit, or a song that does not end (reported; the file, finished, stays).
/// Needs a loaded module.
/// With a source, its module is rendered instead, as export_start describes.
uint32_t export_wav(const char *path, render_source *source = nullptr);

/// Renders the loaded module into a raw 16-bit PCM file at path (mode 0644 for a new
/// file). Of raw_flags only two bits count: value 2 asks for big-endian samples,
/// value 8 for little-endian, neither for the order settings.little_endian names.
/// Returns the count of sample bytes written, or 0 as export_wav does (a raw file has no
/// size limit). Needs a loaded module.
uint64_t export_raw_pcm(const char *path, int raw_flags, render_source *source = nullptr);
