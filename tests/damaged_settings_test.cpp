// Settings records as a damaged settings file may hold them: every field any 32-bit
// value. Every reader of the record must stay safe: the tables keep their frame, the
// decoder and the device get values they can take, the arithmetic never divides by zero.

#include <cstdint>
#include <random>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "export/wave_export.h"
#include "module_writer.h"
#include "playback/audio_output.h"
#include "playback/decoder_settings.h"
#include "playback/module_loader.h"
#include "playback/module_state.h"
#include "playback/pattern_display.h"
#include "playback/play_loop.h"
#include "settings/settings.h"
#include "tables/info_table.h"
#include "tables/settings_tables.h"
#include "test_support.h"

namespace {

// Every line of a framed table has the width of its first line.
void expect_frame_kept(const std::string &table, const std::string &what) {
    std::istringstream lines(table);
    std::string line;
    std::getline(lines, line);
    size_t width = line.size();
    EXPECT_GT(width, 10u) << what;
    int count = 1;
    while (std::getline(lines, line)) {
        EXPECT_EQ(line.size(), width) << what << " line " << count << ": " << line;
        ++count;
    }
}

// Values that reach edges: zero, signs, the ends of the range, and random ones.
int32_t damaged_value(std::mt19937 &random) {
    static constexpr int32_t EDGES[] = {
        0, 1, -1, 2, 3, 7, 100, 768, 769, 44100, INT32_MIN, INT32_MAX, INT32_MIN + 1, -768};
    std::uniform_int_distribution<int> pick(0, 3);
    if (pick(random) == 0)
        return EDGES[random() % (sizeof EDGES / sizeof EDGES[0])];
    return static_cast<int32_t>(random());
}

TEST(DamagedSettingsTest, EveryReaderStaysSafe) {
    temp_dir dir;
    module_description desc;
    desc.format = module_format::it;
    desc.name = "Damaged";
    desc.speed = 1;
    mw_sample sample;
    sample.name = "beep";
    sample.data = make_wave(mw_wave::square, 16, 8);
    desc.samples.push_back(sample);
    desc.instruments.push_back({"beeper", {0}});
    mw_pattern pattern;
    pattern.rows = 4;
    pattern.cells.push_back({.row = 0, .channel = 0, .note = 49, .instrument = 1});
    desc.patterns.push_back(pattern);
    std::string path = dir.file("damaged.it");
    ASSERT_TRUE(write_module_file(desc, path));

    std::mt19937 random(20261210); // fixed: a failure names a record that can be replayed
    for (int round = 0; round < 3000; ++round) {
        player_settings record;
        auto *fields = reinterpret_cast<int32_t *>(&record);
        for (int i = 0; i < 14; ++i)
            fields[i] = damaged_value(random);
        std::string what = "record " + std::to_string(round);

        settings = record;
        captured_output tables = capture_output([] {
            show_config_table();
            show_advanced_table();
        });
        // The sound settings table has 8 rows: 17 lines with its rules.
        size_t split = 0;
        for (int line = 0; line < 17; ++line)
            split = tables.out.find('\n', split) + 1;
        expect_frame_kept(tables.out.substr(0, split), what + " config");
        expect_frame_kept(tables.out.substr(split), what + " advanced");

        decoder_format format = wanted_decoder_format();
        EXPECT_TRUE(format.channels == 1 || format.channels == 2) << what;
        EXPECT_GE(format.rate, 11025) << what;
        EXPECT_LE(format.rate, 44100) << what;

        // A sample of the records also decode, print their information table and export.
        if (round % 50 == 0) {
            settings.verbosity_level = 1;
            unload_module();
            module_path = path.data();
            module_path_owned = 0;
            captured_output loaded = capture_output([] { load_module(); });
            ASSERT_NE(module_path, nullptr) << what;
            settings = record;
            if (settings.verbosity_level != 0) {
                expect_frame_kept(capture_output([] { show_info_table(); }).out, what + " info");
            }
            bytes_played = static_cast<uint64_t>(static_cast<uint32_t>(fields[0])) * 8192;
            EXPECT_GE(elapsed_seconds(2), 0u);
            std::string wav = dir.file("out.wav");
            uint32_t size = 0;
            capture_output([&] { size = export_wav(wav.c_str()); });
            EXPECT_GT(size, 44u) << what;
            std::string header = read_file(wav).substr(0, 44);
            uint16_t channels = static_cast<uint8_t>(header[22]) | static_cast<uint8_t>(header[23])
                                                                       << 8;
            if (settings.little_endian != 0) {
                EXPECT_EQ(channels, loaded_format.channels) << what;
            }
        }
    }
    unload_module();
    default_settings(settings);
}

} // namespace
