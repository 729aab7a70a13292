/*
 * Tests the libopenmpt engine by comparing what the program reports and renders against what
 * libopenmpt itself returns for the same file. Each fixture test writes a small generated song to
 * a temporary file, loads it with the program's loader while decoder_openmpt is the current
 * decoder, and then opens the same bytes directly with the library or renders them through
 * openmpt_reference_render. Settings, sample_bits and loop_count are shared globals, so the
 * fixture resets them before each case and, on teardown, restores the modplug decoder for the
 * tests that follow.
 */
#include "playback/engine_openmpt.h"

#include <climits>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "module_writer.h"
#include "openmpt_reference.h"
#include "playback/audio_output.h"
#include "playback/decoder_settings.h"
#include "playback/engine_modplug.h"
#include "playback/module_facts.h"
#include "playback/module_loader.h"
#include "playback/module_state.h"
#include "settings/render_options.h"
#include "settings/settings.h"
#include "test_support.h"

namespace {

// Three orders of 8 rows at speed 3 on two channels, the last jumping back to the first,
// with volume-column and effect-column entries, so loops, volumes and cells all show.
module_description song(module_format format) {
    // Only samples and instruments differ by format; every format gets the same three patterns, so
    // the facts tests can expect the same counts and names for all of them.
    module_description desc;
    desc.format = format;
    desc.name = "Engine Test";
    desc.channels = 2;
    desc.speed = 3;
    auto looped = [](const char *name, std::vector<int8_t> data) {
        mw_sample sample;
        sample.name = name;
        // The loop spans the whole sample, so the notes keep sounding however long the rows run.
        sample.loop_length = static_cast<int>(data.size());
        sample.data = std::move(data);
        return sample;
    };
    desc.samples = {looped("lead", make_wave(mw_wave::saw, 40, 8, 110)),
                    looped("bass", make_wave(mw_wave::triangle, 64, 4, 90))};
    // Only XM and IT have instruments, so only they get the two names that FactsAreTheLibrarys
    // reads back.
    if (format == module_format::xm || format == module_format::it)
        desc.instruments = {{"lead in", {0}}, {"bass in", {1}}};
    // S3M and IT write effects as letters, while MOD and XM write them as numbers shifted by one.
    bool letters = format == module_format::s3m || format == module_format::it;
    for (int p = 0; p < 3; ++p) {
        mw_pattern pattern;
        // MOD and S3M get 64-row patterns, but only the first eight rows are filled in every
        // format.
        pattern.rows = format == module_format::mod || format == module_format::s3m ? 64 : 8;
        // Channel 0 gets notes on the even rows, with the note and volume rising by pattern and
        // row, so no two patterns hold the same cells.
        for (int row = 0; row < 8; row += 2)
            pattern.cells.push_back({.row = row,
                                     .channel = 0,
                                     .note = mw_note_c4 + 3 * p + row,
                                     .instrument = 1,
                                     .volume = 20 + 10 * p + row});
        pattern.cells.push_back({.row = 0, .channel = 1, .note = 37 + 5 * p, .instrument = 2});
        // Position jump to order 0: B00 (MOD/XM effect 0xB, written as its number + 1).
        if (p == 2)
            pattern.cells.push_back(
                {.row = 7, .channel = 1, .effect = letters ? 'B' : 0xB + 1, .param = 0});
        desc.patterns.push_back(pattern);
        desc.orders.push_back(p);
    }
    if (format == module_format::it)
        desc.message = "first line\nsecond line";
    return desc;
}

// Switches the global current decoder to libopenmpt for each test and back to libmodplug
// afterwards, so other tests in the binary keep their default engine.
struct openmpt_engine_fixture : ::testing::Test {
    void SetUp() override {
        reset();
        current_decoder = &decoder_openmpt;
    }
    void TearDown() override {
        reset();
        current_decoder = &modplug_decoder;
    }
    // Unloads first so no module from an earlier case outlives the settings reset; zero
    // sample_bits and loop_count put the bit depth and repeat count back to their defaults.
    static void reset() {
        unload_module();
        default_settings(settings);
        settings.verbosity_level = 0;
        sample_bits = 0;
        loop_count = 0;
    }

    // Writes the song in format and loads it through the program's loader.
    void load(module_format format, const char *name) {
        module_file = dir.file(name);
        ASSERT_TRUE(write_module_file(song(format), module_file));
        // open_module returns 1 on success; the ASSERT stops the test before any render runs on a
        // module that failed to load.
        ASSERT_EQ(open_module(module_file.c_str()), 1);
    }

    // Everything the loaded module renders, read in chunks of chunk bytes.
    static std::string render_all(int chunk) {
        std::string out;
        std::string buffer(static_cast<size_t>(chunk), '\0');
        int got;
        // A return of zero or less ends the song. Short reads append only the bytes they got, so
        // chunk sizes that don't divide the frame size, like 4099, still add up to the whole
        // render.
        while ((got = module_read(buffer.data(), chunk)) > 0)
            out.append(buffer, 0, static_cast<size_t>(got));
        return out;
    }

    temp_dir dir;
    std::string module_file;
};

// Each expected gain fits 2000·log10(volume/128): 256 gives 602, 768 gives 1556, and volume 1
// gives -4214, which is also what 0 must give. Filter taps double with each resampling mode.
TEST(OpenmptEngine, ConvertsTheProgramsValuesToTheLibrarys) {
    struct gain_case {
        unsigned volume;
        int32_t millibel;
    } gains[] = {{128, 0}, {256, 602}, {64, -602}, {768, 1556}, {1, -4214}, {0, -4214}};
    for (const gain_case &c : gains)
        EXPECT_EQ(openmpt_gain_millibel(c.volume), c.millibel) << c.volume;
    const int32_t lengths[] = {1, 2, 4, 8};
    for (int32_t mode = 0; mode < 4; ++mode)
        EXPECT_EQ(openmpt_filter_length(mode), lengths[mode]) << mode;
    struct float_case {
        float sample;
        int32_t value;
    } floats[] = {
        {0.0f, 0},
        {0.5f, 1 << 30},
        {-0.5f, -(1 << 30)},
        {1.0f, INT32_MAX},
        {-1.0f, INT32_MIN},
        {1.75f, INT32_MAX},
        {-3.0f, INT32_MIN},
        {std::ldexp(0.75f, -31), 1},
        {std::ldexp(-0.75f, -31), -1},
        {std::ldexp(0.25f, -31), 0},
    };
    for (const float_case &c : floats)
        EXPECT_EQ(openmpt_float_to_int32(c.sample), c.value) << c.sample;
}

// The cases cover all four formats, both bit depths, mono and stereo, every resampling mode,
// volumes above and below 128, one repeat and chunk sizes that leave a partial read.
TEST_F(openmpt_engine_fixture, RendersWhatTheLibraryRendersItself) {
    struct render_case {
        const char *name;
        module_format format;
        int bits, rate, channels, resampling, loops, volume, chunk;
    } cases[] = {
        {"xm 16-bit stereo", module_format::xm, 16, 44100, 2, 2, 0, 128, 20000},
        {"xm 16-bit mono, odd chunks", module_format::xm, 16, 22050, 1, 0, 0, 128, 4099},
        {"it 32-bit stereo", module_format::it, 32, 24000, 2, 3, 0, 128, 16384},
        {"s3m 32-bit mono, louder", module_format::s3m, 32, 32000, 1, 1, 0, 300, 10000},
        {"mod one loop, quieter", module_format::mod, 16, 44100, 2, 2, 1, 40, 20000},
    };
    for (const render_case &c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        settings.sample_rate = c.rate;
        settings.channel_count = c.channels;
        settings.resampling_mode = c.resampling;
        settings.master_volume = c.volume;
        sample_bits = c.bits;
        loop_count = c.loops;
        load(c.format, "song");
        // Gain reaches the library only through apply_master_volume after the load, so the
        // reference is given the same millibel value computed by the same helper.
        apply_master_volume();
        std::string got = render_all(c.chunk);
        std::string want = openmpt_reference_render(
            read_file(module_file), {.bits = c.bits,
                                     .rate = c.rate,
                                     .channels = c.channels,
                                     .repeat_count = c.loops,
                                     .filter_length = 1 << c.resampling,
                                     .gain_millibel = openmpt_gain_millibel(c.volume)});
        ASSERT_FALSE(want.empty());
        // The sizes are compared first so a length mismatch is reported plainly. The bytes are
        // then compared as one boolean so a failure does not print two long renders.
        EXPECT_EQ(got.size(), want.size());
        EXPECT_TRUE(got == want);
    }
}

// The resampling a module is loaded with changes when the settings change, without a
// reload: the library keeps it per module and the engine hands it on.
TEST_F(openmpt_engine_fixture, ConfigureReachesTheLoadedModule) {
    load(module_format::xm, "song.xm");
    settings.resampling_mode = 0;
    // The new mode is pushed after loading. The render must match the one-tap reference and differ
    // from the four-tap one, which shows that the pushed setting, not only the mode at load time,
    // reaches the library's module.
    push_decoder_settings();
    std::string got = render_all(20000);
    std::string want = openmpt_reference_render(read_file(module_file), {.filter_length = 1});
    std::string spline = openmpt_reference_render(read_file(module_file), {.filter_length = 4});
    ASSERT_FALSE(want.empty());
    EXPECT_TRUE(got == want);
    EXPECT_FALSE(got == spline);
}

TEST_F(openmpt_engine_fixture, FactsAreTheLibrarys) {
    struct facts_case {
        module_format format;
        const char *file;
        // The expected type bits are listed per format and checked as the engine's module_type.
        // Duration and counts are checked against a separate handle to the library.
        int32_t type_bit;
    } cases[] = {{module_format::mod, "song.mod", 0x01},
                 {module_format::s3m, "song.s3m", 0x02},
                 {module_format::xm, "song.xm", 0x04},
                 {module_format::it, "song.it", 0x20}};
    for (const facts_case &c : cases) {
        SCOPED_TRACE(c.file);
        reset();
        load(c.format, c.file);
        std::string bytes = read_file(module_file);
        openmpt_module *own = openmpt_module_create_from_memory2(
            bytes.data(), bytes.size(), openmpt_log_func_silent, nullptr, nullptr, nullptr, nullptr,
            nullptr, nullptr);
        ASSERT_NE(own, nullptr);
        EXPECT_EQ(module_type(), c.type_bit);
        double seconds = openmpt_module_get_duration_seconds(own);
        EXPECT_GT(seconds, 0.5);
        // The engine reports the library's duration rounded to whole milliseconds.
        EXPECT_EQ(module_length_ms(), std::lround(seconds * 1000));
        EXPECT_EQ(module_channel_count(), 2u);
        EXPECT_EQ(module_channel_count(),
                  static_cast<unsigned>(openmpt_module_get_num_channels(own)));
        EXPECT_EQ(module_sample_count(),
                  static_cast<unsigned>(openmpt_module_get_num_samples(own)));
        EXPECT_EQ(module_instrument_count(),
                  static_cast<unsigned>(openmpt_module_get_num_instruments(own)));
        EXPECT_EQ(module_order_count(), 3);
        EXPECT_EQ(module_stored_pattern_count(), 3u);
        EXPECT_STREQ(module_name(), "Engine Test");
        char name[256];
        // The name accessors return the name's length, four for "lead" and "bass", and seven for
        // "bass in".
        EXPECT_EQ(module_sample_name(1, name), 4u);
        EXPECT_STREQ(name, "lead");
        EXPECT_EQ(module_sample_name(2, name), 4u);
        EXPECT_STREQ(name, "bass");
        if (module_instrument_count() > 0) {
            EXPECT_EQ(module_instrument_name(2, name), 7u);
            EXPECT_STREQ(name, "bass in");
        }
        if (c.format == module_format::it)
            EXPECT_STREQ(module_message(), "first line\rsecond line");
        else
            EXPECT_EQ(module_message(), nullptr);
        openmpt_module_destroy(own);
    }
}

// IT is used so the pattern has exactly eight rows. Every cell's six fields must equal what the
// library reports, and the notes and instruments must equal the ones written in the song
// description.
TEST_F(openmpt_engine_fixture, CellsArePatternCellsOfTheLibraryAndTheFile) {
    load(module_format::it, "song.it");
    std::string bytes = read_file(module_file);
    openmpt_module *own =
        openmpt_module_create_from_memory2(bytes.data(), bytes.size(), openmpt_log_func_silent,
                                           nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(own, nullptr);
    module_description desc = song(module_format::it);
    for (int pattern = 0; pattern < 3; ++pattern) {
        ASSERT_EQ(module_pattern_rows(pattern), 8);
        for (int row = 0; row < 8; ++row)
            for (int channel = 0; channel < 2; ++channel) {
                decoder_cell got = module_pattern_cell(pattern, row, channel);
                auto lib = [&](int command) {
                    return openmpt_module_get_pattern_row_channel_command(own, pattern, row,
                                                                          channel, command);
                };
                EXPECT_EQ(got.note, lib(OPENMPT_MODULE_COMMAND_NOTE));
                EXPECT_EQ(got.instrument, lib(OPENMPT_MODULE_COMMAND_INSTRUMENT));
                EXPECT_EQ(got.volume_effect, lib(OPENMPT_MODULE_COMMAND_VOLUMEEFFECT));
                EXPECT_EQ(got.volume, lib(OPENMPT_MODULE_COMMAND_VOLUME));
                EXPECT_EQ(got.effect, lib(OPENMPT_MODULE_COMMAND_EFFECT));
                EXPECT_EQ(got.parameter, lib(OPENMPT_MODULE_COMMAND_PARAMETER));
                // And the notes are the ones written, in the program's numbering.
                int written = 0, instrument = 0;
                // The last matching cell with a note wins. Cells with no note, such as the jump
                // effect, leave the expected note and instrument at 0.
                for (const mw_cell &cell : desc.patterns[static_cast<size_t>(pattern)].cells)
                    if (cell.row == row && cell.channel == channel && cell.note != 0) {
                        written = cell.note;
                        instrument = cell.instrument;
                    }
                EXPECT_EQ(got.note, written) << pattern << ':' << row << ':' << channel;
                EXPECT_EQ(got.instrument, instrument);
            }
    }
    // Patterns past the three stored, near or far, report -1 rows.
    EXPECT_EQ(module_pattern_rows(3), -1);
    EXPECT_EQ(module_pattern_rows(200), -1);
    openmpt_module_destroy(own);
}

// A song whose first order jumps back to itself leaves the second unplayed: the library
// makes that a subsong of its own, with a length of its own; the first still renders as a
// fresh module of the library does.
TEST_F(openmpt_engine_fixture, SubsongsAreTheLibrarys) {
    module_description desc = song(module_format::xm);
    // A position jump at the end of pattern 0 loops the first order on itself, so orders 1 and 2
    // can only be reached as a second subsong.
    desc.patterns[0].cells.push_back({.row = 7, .channel = 1, .effect = 0xB + 1, .param = 0});
    module_file = dir.file("two.xm");
    ASSERT_TRUE(write_module_file(desc, module_file));
    ASSERT_EQ(open_module(module_file.c_str()), 1);
    std::string bytes = read_file(module_file);
    openmpt_module *own =
        openmpt_module_create_from_memory2(bytes.data(), bytes.size(), openmpt_log_func_silent,
                                           nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(own, nullptr);
    int count = openmpt_module_get_num_subsongs(own);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(module_subsong_count(), count);
    for (int subsong = 0; subsong < count; ++subsong) {
        // Each subsong is selected on the library's own handle before its duration is read,
        // because that duration depends on the subsong selected.
        openmpt_module_select_subsong(own, subsong);
        EXPECT_EQ(module_subsong_length_ms(subsong),
                  std::lround(openmpt_module_get_duration_seconds(own) * 1000))
            << subsong;
    }
    EXPECT_NE(module_subsong_length_ms(0), module_subsong_length_ms(1));
    // The module's length is that of the first subsong, which is the one rendered by default.
    EXPECT_EQ(module_length_ms(), module_subsong_length_ms(0));
    openmpt_module_destroy(own);
    // The engine's render must equal a fresh library render with default options, so computing
    // subsong lengths must not have moved the engine's play position.
    EXPECT_TRUE(render_all(20000) == openmpt_reference_render(bytes, {}));
    // One song, one subsong, and libmodplug knows none.
    std::string two = module_file;
    load(module_format::xm, "one.xm");
    EXPECT_EQ(module_subsong_count(), 1);
    unload_module();
    // The same two-subsong file loaded through libmodplug reports only one subsong.
    current_decoder = &modplug_decoder;
    ASSERT_EQ(open_module(two.c_str()), 1);
    EXPECT_EQ(module_subsong_count(), 1);
}

// Seeking, and where rendering stands, come from the library's position.
TEST_F(openmpt_engine_fixture, SeeksToAnOrderAndReportsThePosition) {
    load(module_format::xm, "song.xm");
    EXPECT_EQ(module_current_order(), 0);
    EXPECT_EQ(module_current_tempo(), 125);
    module_seek(2);
    EXPECT_EQ(module_current_order(), 2);
    EXPECT_EQ(module_current_pattern(), 2);
    EXPECT_EQ(module_current_row(), 0);
    char buffer[4096];
    // Eight rows at speed 3 and 125 BPM: 0.48 s, so 0.2 s in stands at row 3.
    int frames = 44100 / 5;
    while (frames > 0) {
        // Reads are capped at both the frames still owed and the buffer size, so the loop stops
        // close to the 0.2 s mark without going much past it.
        int got = module_read(buffer, std::min(frames * 4, static_cast<int>(sizeof buffer)));
        ASSERT_GT(got, 0);
        frames -= got / 4;
    }
    EXPECT_EQ(module_current_order(), 2);
    EXPECT_EQ(module_current_row(), 3);
}

// The position is that of the samples handed out, not of the library, which renders ahead;
// after the last row, while the library fades out standing at the song's restart, it is
// the song's end: the last order, on a pattern without cells, as the pattern view expects.
TEST_F(openmpt_engine_fixture, ReportsTheSongsEndNotItsRestart) {
    // The loop runs with no repeat and with one repeat, and records each order change once. A
    // single repeat must give the order sequence twice, with no trailing order 0 from the
    // library's restart.
    for (int loops : {0, 1}) {
        SCOPED_TRACE(loops);
        reset();
        loop_count = loops;
        load(module_format::xm, "song.xm");
        std::vector<int> orders;
        char buffer[1024];
        while (module_read(buffer, sizeof buffer) > 0)
            if (orders.empty() || orders.back() != module_current_order())
                orders.push_back(module_current_order());
        std::vector<int> want = {0, 1, 2};
        if (loops == 1)
            want.insert(want.end(), {0, 1, 2});
        EXPECT_EQ(orders, want);
        // After the last read, the current pattern must be one with no rows, so the pattern view
        // shows the end of the song rather than its first pattern again.
        EXPECT_LT(module_pattern_rows(module_current_pattern()), 0);
    }
}

} // namespace
