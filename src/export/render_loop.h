#pragma once
// The one render loop of every export: signal check, decoder read, fade, write, progress,
// stop order, and the bounds that keep an export from running for ever or past what its
// format can hold.

#include <cstdint>
#include <optional>

#include "console/program_exit.h"
#include "export/export_file.h"
#include "export/fade_out.h"
#include "playback/decoder.h"

/// Results of render_run.
enum render_result {
    RENDER_FAILED = 0,      ///< the sink failed (it reported why)
    RENDER_DONE = 1,        ///< the song, or the range asked for, ended
    RENDER_INTERRUPTED = 2, ///< a signal was recorded
    RENDER_CUT = 3,         ///< a bound stopped the song (reported): the export failed
};

/// A module rendered instead of the loaded one, as a stem is: its own decoder module,
/// built, muted and put at start_order by the caller (module_copy.h). render_run reads it
/// on whatever thread calls it, touching no state another thread's render shares.
struct render_source {
    decoder_module *module = nullptr;
    bool audible = false;  ///< set once a sample rendered is not 0
    bool rendered = false; ///< set once the song, or its range, was read to its end
};

/// How one export reads the decoder and where its samples go.
struct render_job {
    int chunk_bytes;  ///< asked of each read: the decoder's output depends on it
    int sample_bytes; ///< 2 or 4, as the decoder renders them
    fade_sink sink;   ///< takes the samples leaving the fade
    void *context;    ///< the sink's
    /// The most frames the file can hold, 0 for no limit; format_name names the format
    /// when the limit is reached.
    uint64_t frame_limit = 0;
    const char *format_name = nullptr;
    /// The byte count the progress line shows after each chunk; null for no line.
    uint64_t (*progress_bytes)(void *context) = nullptr;
    /// The module to render; null for the loaded one, prepared by render_prepare.
    render_source *source = nullptr;
};

/// What begins an export and how it speaks. Of the loaded module: signals are recorded
/// while it lives (interrupt_recorder), the guards are asked (export_may_write), the module
/// is prepared (render_prepare), messages and the progress line are shown. Of a source (a
/// stem, whose caller did all that once for all of them, on one thread): none of those,
/// and a file that stayed silent does not stand.
struct export_start {
    explicit export_start(render_source *source);
    /// export_may_write(path); 1 for a source.
    int guards_pass(const char *path) const;
    /// render_prepare(bits, rate); 1 for a source.
    int prepare(int bits, int32_t rate) const;
    /// log_info; nothing for a source.
    [[gnu::format(printf, 2, 3)]] void say(const char *format, ...) const;
    /// bytes, the progress line's count; null (no line) for a source.
    using progress_count = uint64_t (*)(void *context);
    progress_count progress(progress_count bytes) const;
    /// Whether a file with written (1: some samples) counts as holding audio.
    int has_audio(int written) const;

    render_source *source;
    std::optional<interrupt_recorder> interrupts;
};

/// Puts the loaded module in the state of a fresh process (restart_module) rendering
/// bits-bit samples at rate Hz (0: the settings' rate) with the settings' channels and
/// master volume, at start_order. Leaves sample_bits at bits. A rebuild refused for want
/// of memory is reported, and the old module renders on. Returns 1 when the decoder
/// renders as asked; 0 when it does not, or when start_order is past the song's last
/// order (not reported).
int render_prepare(int bits, int32_t rate);

/// Renders the prepared module chunk after chunk through a fade of fade_seconds into
/// job.sink until the song ends, the stop order is reached, a signal is recorded, a read
/// gives part of a sample ("read error!", counted as the song's end), or a bound is
/// reached: (loop_count + 1) times four times the length the decoder reports plus ten
/// minutes ("the song does not end: stopped after H:MM:SS"), or job.frame_limit. The fade
/// is finished in every case but a failed sink.
int render_run(const render_job &job);

/// Ends an export's file by the one rule of every format: a finished file (finished 1) is
/// kept under its name when it holds audio, and after an interruption, which keeps what
/// came before it; any other is removed, leaving an earlier file untouched. Returns 1 when
/// the file stands and rendered was RENDER_DONE or RENDER_INTERRUPTED; else 0 (a failed
/// close reported, a cut reported by render_run).
int render_end(export_file &file, int finished, int rendered, int has_audio);

/// The time frames at rate take, as "H:MM:SS".
void render_time_text(uint64_t frames, int32_t rate, char (&text)[32]);
