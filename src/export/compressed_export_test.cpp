/*
 * Checks export_compressed against the WAVE and AIFF exporters and against the decoder's own
 * rendering, using a generated three-order IT song whose last order jumps back to the second. The
 * fixture restores the global settings and playback state before and after each test, and it
 * reloads the song before every export, so each file in a comparison starts from a fresh decoder
 * state. Files are read back through libsndfile and compared by samples, format, rate, channels,
 * length and tags. Further tests cover the refusal of an endless loop, a signal recorded in the
 * middle of an export, and the guards for a missing module, the module's own file and an
 * unwritable path.
 */
#include "export/compressed_export.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <sndfile.h>

#include "console/program_exit.h"
#include "export/aiff_export.h"
#include "export/export_formats.h"
#include "export/export_kind.h"
#include "export/wave_export.h"
#include "module_writer.h"
#include "playback/audio_output.h"
#include "playback/decoder_settings.h"
#include "playback/module_facts.h"
#include "playback/module_loader.h"
#include "playback/module_state.h"
#include "reference_render.h"
#include "settings/render_options.h"
#include "settings/settings.h"
#include "test_support.h"

namespace {

// An intro order, then two orders that the last one's B01 jumps back to: a song that
// loops. Every order lasts 8 rows of 6 ticks at tempo 125: 0.96 s.
constexpr double ORDER_SECONDS = 0.96;

// Builds the song described above in memory and writes it to path; returns false only when the
// file cannot be written.
bool write_looping_song(const std::string &path) {
    module_description desc;
    desc.format = module_format::it;
    desc.name = "Looping Song";
    desc.channels = 2;
    desc.message = "Made for the loop\nand the fade";
    mw_sample sample;
    sample.name = "saw";
    sample.data = make_wave(mw_wave::saw, 37, 7, 90);
    // The loop spans the whole sample, so each note keeps sounding for as long as it plays.
    sample.loop_length = static_cast<int>(sample.data.size());
    desc.samples.push_back(sample);
    for (int p = 0; p < 3; ++p) {
        mw_pattern pattern;
        pattern.rows = 8;
        // Notes go on even rows only, and row % 4 / 2 alternates the channel: rows 0 and 4 play on
        // channel 0, rows 2 and 6 on channel 1. Pitch rises by 3 per pattern plus the row, so
        // pattern 1, row 6 plays mw_note_c4 + 9.
        for (int row = 0; row < 8; row += 2)
            pattern.cells.push_back({.row = row,
                                     .channel = row % 4 / 2,
                                     .note = mw_note_c4 + 3 * p + row,
                                     .instrument = 1});
        desc.patterns.push_back(pattern);
        desc.orders.push_back(p);
    }
    // B01 on the last row of the third pattern jumps to order 1, so orders 1 and 2 form the loop
    // that loop_count bounds, while order 0 plays once.
    desc.patterns[2].cells.push_back({.row = 7, .channel = 1, .effect = 'B', .param = 1});
    std::vector<uint8_t> bytes = write_module(desc);
    return write_file(path, std::string(bytes.begin(), bytes.end()));
}

struct compressed_export_fixture : ::testing::Test {
    void SetUp() override {
        reset();
        ASSERT_TRUE(write_looping_song(song));
    }
    void TearDown() override { reset(); }
    // Resets every global that a test changes. Verbosity 0 keeps exports silent, so a test that
    // checks printed output has to raise it itself.
    void reset() {
        unload_module();
        default_settings(settings);
        settings.verbosity_level = 0;
        start_order = 0;
        stop_order = -1;
        sample_bits = 16;
        loop_count = 0;
        fade_seconds = 0;
    }

    // Loads the song afresh, quietly, as a command-line word is loaded: every export of a
    // comparison starts from the same decoder state, as in a batch run.
    void load() {
        unload_module();
        // word owns the path text, so module_path stays valid for as long as the module is loaded.
        word = song;
        module_path = word.data();
        module_path_owned = 0;
        load_module();
        ASSERT_NE(module_path, nullptr);
    }

    // Runs the export with its output captured into printed; -1 is left only if the lambda never
    // ran.
    int compressed(int kind, const std::string &path) {
        int result = -1;
        printed = capture_output(
            [&] { result = export_compressed(path.c_str(), *export_format_of_kind(kind)); });
        return result;
    }

    temp_dir dir;
    std::string song = dir.file("loop.it");
    std::string word;
    captured_output printed;
};
using CompressedExportTest = compressed_export_fixture;

// For each setting case the song is rendered four times from a fresh load, and the result must be
// sample-exact: 16-bit FLAC must equal the WAVE file and 24-bit FLAC the 24-bit AIFF. The third
// case plays only from order 1 up to stop order 2.
TEST_F(CompressedExportTest, FlacHoldsExactlyTheWaveAndAiffSamples) {
    struct setting_case {
        int32_t channels;
        int32_t rate;
        uint32_t start;
        int32_t stop;
        int32_t loops;
    } cases[] = {
        {2, 44100, 0, -1, 0},
        {1, 22050, 0, -1, 1},
        {2, 32000, 1, 2, 0},
    };
    for (const setting_case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.channels << " channels at " << c.rate);
        reset();
        settings.channel_count = c.channels;
        settings.sample_rate = c.rate;
        loop_count = c.loops;
        // The order bounds are set after each load, so every exporter renders the same span of the
        // song.
        auto run = [&](const std::function<void()> &body) {
            load();
            start_order = c.start;
            stop_order = c.stop;
            capture_output(body);
        };
        std::string wav = dir.file("out.wav"), flac = dir.file("out.flac");
        std::string aiff = dir.file("out.aiff"), flac24 = dir.file("out24.flac");
        run([&] { EXPECT_GT(export_wav(wav.c_str()), 0u); });
        run([&] { EXPECT_EQ(export_aiff(aiff.c_str(), 24), 1); });
        load();
        start_order = c.start;
        stop_order = c.stop;
        ASSERT_EQ(compressed(EXPORT_FLAC, flac), COMPRESSED_DONE);
        load();
        start_order = c.start;
        stop_order = c.stop;
        ASSERT_EQ(compressed(EXPORT_FLAC24, flac24), COMPRESSED_DONE);

        // read_aiff is used on WAVE and FLAC files here as well, since libsndfile reads all of
        // these formats.
        read_back wave_samples = read_aiff(wav), flac_samples = read_aiff(flac);
        EXPECT_EQ(flac_samples.info.format, SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
        EXPECT_EQ(flac_samples.info.channels, c.channels);
        EXPECT_EQ(flac_samples.info.samplerate, c.rate);
        EXPECT_GT(flac_samples.samples.size(), 0u);
        // Comparing the whole vectors requires equal length and equal samples, not just
        // approximate audio.
        EXPECT_TRUE(flac_samples.samples == wave_samples.samples);
        read_back aiff_samples = read_aiff(aiff), flac24_samples = read_aiff(flac24);
        EXPECT_EQ(flac24_samples.info.format, SF_FORMAT_FLAC | SF_FORMAT_PCM_24);
        EXPECT_GT(flac24_samples.samples.size(), 0u);
        EXPECT_TRUE(flac24_samples.samples == aiff_samples.samples);
    }
}

// Covers each lossy row: the file's container and codec, its rate (Opus is forced to 48 kHz), its
// channels, its length, its tags, and the lines printed at verbosity 1.
TEST_F(CompressedExportTest, LossyFormatsTheirRateChannelsLengthAndTags) {
    struct lossy_case {
        int kind;
        int format;
        int32_t channels;
        int rate; // of the file
        const char *says;
    } cases[] = {
        {EXPORT_VORBIS, SF_FORMAT_OGG | SF_FORMAT_VORBIS, 2, 44100, "Ogg Vorbis"},
        {EXPORT_OPUS, SF_FORMAT_OGG | SF_FORMAT_OPUS, 1, 48000, "Ogg Opus, rendered at 48 kHz"},
        {EXPORT_MP3, SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 2, 44100, "MP3"},
    };
    for (const lossy_case &c : cases) {
        SCOPED_TRACE(c.says);
        reset();
        settings.verbosity_level = 1;
        settings.channel_count = c.channels;
        load();
        std::string out = dir.file("lossy");
        ASSERT_EQ(compressed(c.kind, out), COMPRESSED_DONE);
        // rfind with position 0 can only match at the start, so this checks that the output begins
        // with the announcement line.
        EXPECT_EQ(printed.out.rfind(">>> Exporting audio as " + std::string(c.says) + " ('" + out +
                                        "')\n>>> ",
                                    0),
                  0u)
            << printed.out;
        // The last progress line is followed by "done!", and nothing else comes after it.
        EXPECT_TRUE(printed.out.ends_with(" bytes written  \r>>> \ndone!\n")) << printed.out;
        EXPECT_EQ(printed.err, "");
        read_back got = read_aiff(out);
        EXPECT_EQ(got.info.format, c.format);
        EXPECT_EQ(got.info.channels, c.channels);
        EXPECT_EQ(got.info.samplerate, c.rate);
        // The three orders, give or take the last chunk and the encoder's frames.
        double seconds = static_cast<double>(got.info.frames) / c.rate;
        // Loop count 0 plays the intro and the loop once: 3 × 0.96 = 2.88 s, so the length must
        // lie between 2.87 s and 3.18 s.
        EXPECT_GT(seconds, 3 * ORDER_SECONDS - 0.01);
        EXPECT_LT(seconds, 3 * ORDER_SECONDS + 0.3);
        EXPECT_EQ(got.title, "Looping Song");
        EXPECT_EQ(got.comment, "Made for the loop\nand the fade");
        // The decoder's own message keeps its carriage returns.
        EXPECT_STREQ(module_message(), "Made for the loop\rand the fade");
    }
    // The next playback or export renders at the settings' rate again.
    EXPECT_EQ(wanted_decoder_format().rate, 44100);
}

// The loop count reaches the decoder: the export is what the decoder renders with that
// loop count itself, read in the same chunks.
TEST_F(CompressedExportTest, LoopCountIsTheDecodersOwn) {
    // The reference renders the same file with the same loop count, in 20000-byte chunks like the
    // 16-bit export, so the FLAC must match it exactly.
    std::vector<size_t> lengths;
    for (int32_t loops : {0, 1, 2}) {
        SCOPED_TRACE(loops);
        loop_count = loops;
        load();
        std::string flac = dir.file("loops.flac");
        ASSERT_EQ(compressed(EXPORT_FLAC, flac), COMPRESSED_DONE);
        read_back got = read_aiff(flac);

        std::vector<reference_chunk> chunks = reference_render(
            read_file(song), {.loop_count = loops,
                              .master_volume = static_cast<unsigned>(settings.master_volume),
                              .chunk_bytes = 20000});
        ASSERT_FALSE(chunks.empty());
        std::vector<int> rendered;
        for (const reference_chunk &chunk : chunks)
            for (size_t i = 0; i + 1 < chunk.bytes.size(); i += 2) {
                int16_t sample;
                std::memcpy(&sample, chunk.bytes.data() + i, 2);
                // Read-back samples are 32-bit, so a 16-bit value is scaled by 65536: for example,
                // 100 becomes 6553600.
                rendered.push_back(sample * 65536);
            }
        EXPECT_TRUE(got.samples == rendered);
        lengths.push_back(got.samples.size());
    }
    // Each loop adds the two looped orders, give or take a chunk.
    for (size_t i = 1; i < lengths.size(); ++i) {
        // The difference in sample count, divided by 2 channels and 44100 Hz, gives seconds. The
        // tolerance 20000 / 4 / 44100 ≈ 0.113 s equals one chunk of 5000 stereo frames.
        double added = static_cast<double>(lengths[i] - lengths[i - 1]) / 2 / 44100;
        EXPECT_NEAR(added, 2 * ORDER_SECONDS, 20000.0 / 4 / 44100);
    }
}

// With a fade every exporter writes the same samples as without it, up to the fade, and
// the fade's gain falls linearly to nothing.
TEST_F(CompressedExportTest, FadeChangesOnlyTheLastSeconds) {
    struct exporter_case {
        const char *name;
        std::function<bool(const std::string &)> run;
        int shift; // of the samples as libsndfile reads them back: 16 for 16-bit files
    } cases[] = {
        {"WAVE", [](const std::string &p) { return export_wav(p.c_str()) > 0; }, 16},
        {"AIFF 24", [](const std::string &p) { return export_aiff(p.c_str(), 24) == 1; }, 8},
        {"FLAC 16",
         [](const std::string &p) {
             return export_compressed(p.c_str(), *export_format_of_kind(EXPORT_FLAC)) ==
                    COMPRESSED_DONE;
         },
         16},
    };
    for (const exporter_case &c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        // With one loop the song runs about 4.8 s, which is longer than the 1.5 s fade.
        loop_count = 1;
        std::string plain = dir.file("plain"), faded = dir.file("faded");
        load();
        capture_output([&] { ASSERT_TRUE(c.run(plain)); });
        set_fade_seconds(1.5);
        load();
        capture_output([&] { ASSERT_TRUE(c.run(faded)); });
        read_back without = read_aiff(plain), with = read_aiff(faded);
        ASSERT_EQ(with.samples.size(), without.samples.size());
        // The song must run more than 88200 stereo frames (2 s), which is more than the 66150
        // frames of the fade, so first cannot wrap below zero.
        ASSERT_GT(without.samples.size(), 2u * 44100 * 2);
        // 1.5 s at 44100 Hz gives 66150 frames.
        size_t fade_frames = 44100 * 3 / 2;
        // This is the frame where the fade begins: the total frame count (samples / 2) minus the
        // fade frames.
        size_t first = without.samples.size() / 2 - fade_frames;
        for (size_t i = 0; i < first * 2; ++i)
            ASSERT_EQ(with.samples[i], without.samples[i]) << "sample " << i << " before the fade";
        double step = static_cast<double>(1 << c.shift);
        for (size_t i = first * 2; i < with.samples.size(); ++i) {
            // The gain is 1 at the first fade frame, 0.5 halfway through (33075 frames in), and
            // falls toward 0 at the end. The allowed error is one step of the file's depth: 65536
            // for 16-bit files, 256 for 24-bit ones.
            double gain = static_cast<double>(fade_frames - (i / 2 - first)) /
                          static_cast<double>(fade_frames);
            ASSERT_NEAR(with.samples[i], without.samples[i] * gain, step)
                << "sample " << i << " in the fade";
        }
    }
}

TEST_F(CompressedExportTest, EveryExporterRefusesAnEndlessLoop) {
    struct exporter_case {
        const char *name;
        std::function<bool(const std::string &)> fails;
    } cases[] = {
        {"WAVE", [](const std::string &p) { return export_wav(p.c_str()) == 0; }},
        {"raw", [](const std::string &p) { return export_raw_pcm(p.c_str(), 0) == 0; }},
        {"AIFF", [](const std::string &p) { return export_aiff(p.c_str(), 16) == 0; }},
        {"FLAC",
         [](const std::string &p) {
             return export_compressed(p.c_str(), *export_format_of_kind(EXPORT_FLAC)) ==
                    COMPRESSED_FAILED;
         }},
        {"MP3",
         [](const std::string &p) {
             return export_compressed(p.c_str(), *export_format_of_kind(EXPORT_MP3)) ==
                    COMPRESSED_FAILED;
         }},
    };
    for (const exporter_case &c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        load();
        // loop_count is set after loading, so it is the exporter that refuses the endless loop.
        // The exporter prints only the error and creates no file.
        loop_count = -1;
        std::string out = dir.file("endless");
        printed = capture_output([&] { EXPECT_TRUE(c.fails(out)); });
        EXPECT_EQ(printed.err, ">>> ERROR: CAN'T export an endless loop\n");
        EXPECT_EQ(printed.out, "");
        EXPECT_FALSE(std::filesystem::exists(out));
    }
}

// A signal that arrives in the middle of an export: the song loops for far longer than
// the export can last, and the signal is recorded as soon as the file has grown.
TEST_F(CompressedExportTest, ASignalFinishesTheFileAndSaysSo) {
    // This loop count keeps the song going far longer than the test waits, so the export can only
    // end through the signal.
    loop_count = 100000;
    load();
    std::string out = dir.file("cut.flac");
    std::atomic<bool> done{false};
    // The export writes under a name of its own until it is finished: the signal comes
    // once any file in the directory has grown.
    auto grown = [&] {
        // The export writes under a temporary name, so any file other than the song that reaches
        // 100000 bytes counts as growth.
        std::error_code error;
        for (const auto &entry : std::filesystem::directory_iterator(dir.path, error))
            if (entry.path().filename() != "loop.it" && entry.file_size(error) >= 100000)
                return true;
        return false;
    };
    std::thread signaller([&] {
        while (!done && !grown())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        exit_signal_number = SIGTERM;
    });
    int result = compressed(EXPORT_FLAC, out);
    done = true;
    signaller.join();
    // Clearing the signal keeps later tests from seeing it.
    exit_signal_number = 0;
    EXPECT_EQ(result, COMPRESSED_INTERRUPTED);
    // An interrupted export prints neither "done!" nor an error at verbosity 0.
    EXPECT_EQ(printed.out, "");
    EXPECT_EQ(printed.err, "");
    // A complete file of whole chunks, as long as a part of the song.
    read_back got = read_aiff(out);
    EXPECT_EQ(got.info.format, SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
    EXPECT_GT(got.info.frames, 0);
    // The file holds whole chunks only: 20000 bytes is 5000 stereo frames of 16 bits.
    EXPECT_EQ(got.info.frames % (20000 / 4), 0);
    EXPECT_EQ(got.title, "Looping Song");
}

TEST_F(CompressedExportTest, RefusesWithoutAModuleOrOntoTheModuleFile) {
    std::string out = dir.file("none.flac");
    // SetUp never loads the module, so this export fails silently and leaves no file behind.
    EXPECT_EQ(compressed(EXPORT_FLAC, out), COMPRESSED_FAILED);
    EXPECT_EQ(printed.err, "");
    EXPECT_FALSE(std::filesystem::exists(out));

    std::string before = read_file(song);
    load();
    // The "/./" spelling differs as a string, yet the export still recognises it as the module's
    // own file.
    std::string same_file = dir.path + "/./loop.it";
    EXPECT_EQ(compressed(EXPORT_OPUS, same_file), COMPRESSED_FAILED);
    EXPECT_EQ(printed.err,
              ">>> ERROR: CAN'T export onto the module file itself (\"" + same_file + "\")\n");
    EXPECT_EQ(read_file(song), before);

    // The directory does not exist, so opening the file fails with the system's reason.
    std::string unwritable = dir.file("missing/out.ogg");
    EXPECT_EQ(compressed(EXPORT_VORBIS, unwritable), COMPRESSED_FAILED);
    EXPECT_EQ(printed.err,
              ">>> ERROR: CAN'T open(\"" + unwritable + "\"): No such file or directory\n");
}

} // namespace
