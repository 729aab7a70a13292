/*
 * Checks the engine table and the libmodplug engine: the table's rows and its lookup by name,
 * which operations that engine fills and which it leaves null, and whether its pattern cells equal
 * the ones the library itself holds for a module written to a temporary XM file. The cell test
 * loads through the program's own module loader, so it resets settings and unloads any module
 * before the load and unloads again at its end.
 */
#include "playback/decoder.h"

#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "module_writer.h"
#include "playback/engine_modplug.h"
#include "playback/engine_openmpt.h"
#include "playback/module_loader.h"
#include "playback/module_state.h"
#include "settings/settings.h"
#include "test_support.h"

namespace {

// Walking to the null row checks that every row's name finds that very row and that the null row
// ends the table after exactly two rows.
TEST(DecoderEngines, TableEndsWithSentinelAndFindsEachByName) {
    int rows = 0;
    for (const decoder_ops *const *engine = decoder_engines; *engine != nullptr; ++engine, ++rows)
        EXPECT_EQ(find_decoder_engine((*engine)->name), *engine);
    EXPECT_EQ(rows, 2);
    EXPECT_EQ(decoder_engines[0], &modplug_decoder);
    EXPECT_EQ(decoder_engines[1], &decoder_openmpt);
    EXPECT_EQ(current_decoder, &modplug_decoder);
    EXPECT_EQ(find_decoder_engine("modplug"), &modplug_decoder);
    EXPECT_EQ(find_decoder_engine("openmpt"), &decoder_openmpt);
    // A different case, a trailing space or the library's name must all miss, because the lookup
    // compares whole names exactly.
    for (const char *unknown : {"", "ModPlug", "OpenMPT", "modplug ", "libopenmpt"})
        EXPECT_EQ(find_decoder_engine(unknown), nullptr) << unknown;
}

TEST(DecoderEngines, ModplugHasEveryOperationButTheOptionalOnes) {
    const decoder_ops &ops = modplug_decoder;
    EXPECT_STREQ(ops.name, "modplug");
    // The operations are cast to plain pointers so that ones of different types share one array; a
    // failure names the index in this list.
    const void *required[] = {
        reinterpret_cast<const void *>(ops.configure),
        reinterpret_cast<const void *>(ops.load),
        reinterpret_cast<const void *>(ops.unload),
        reinterpret_cast<const void *>(ops.apply_format),
        reinterpret_cast<const void *>(ops.read),
        reinterpret_cast<const void *>(ops.set_volume),
        reinterpret_cast<const void *>(ops.seek_order),
        reinterpret_cast<const void *>(ops.current_order),
        reinterpret_cast<const void *>(ops.current_pattern),
        reinterpret_cast<const void *>(ops.current_row),
        reinterpret_cast<const void *>(ops.current_tempo),
        reinterpret_cast<const void *>(ops.name_text),
        reinterpret_cast<const void *>(ops.message),
        reinterpret_cast<const void *>(ops.type),
        reinterpret_cast<const void *>(ops.length_ms),
        reinterpret_cast<const void *>(ops.channel_count),
        reinterpret_cast<const void *>(ops.sample_count),
        reinterpret_cast<const void *>(ops.instrument_count),
        reinterpret_cast<const void *>(ops.order_count),
        reinterpret_cast<const void *>(ops.stored_pattern_count),
        reinterpret_cast<const void *>(ops.sample_name),
        reinterpret_cast<const void *>(ops.instrument_name),
        reinterpret_cast<const void *>(ops.pattern_rows),
        reinterpret_cast<const void *>(ops.pattern_cell),
    };
    for (size_t i = 0; i < std::size(required); ++i)
        EXPECT_NE(required[i], nullptr) << "operation " << i;
    // libmodplug seeks in time only by its estimate (ModPlug_Seek), knows no subsongs,
    // mutes nothing, meters nothing.
    EXPECT_NE(ops.seek_ms, nullptr);
    // The optional operations libmodplug cannot serve stay null, and callers check for null before
    // use; of the optional ones, only seek_ms is filled.
    EXPECT_EQ(ops.subsong_count, nullptr);
    EXPECT_EQ(ops.select_subsong, nullptr);
    EXPECT_EQ(ops.mute_channel, nullptr);
    EXPECT_EQ(ops.mute_instrument, nullptr);
    EXPECT_EQ(ops.channel_meter, nullptr);
}

// The engine's pattern cells are the library's own, read from its cell array.
TEST(DecoderEngines, ModplugCellsAreTheLibrarysCells) {
    // One XM pattern of 16 rows on 3 channels with two notes: row 0 channel 0, and row 5 channel
    // 2, which also carries a volume, an effect and a parameter.
    module_description desc;
    desc.format = module_format::xm;
    desc.channels = 3;
    desc.samples.push_back({.name = "s", .data = std::vector<int8_t>(32, 40)});
    desc.instruments.push_back({"i", {0}});
    mw_pattern pattern;
    pattern.rows = 16;
    pattern.cells.push_back({.row = 0, .channel = 0, .note = 49, .instrument = 1});
    pattern.cells.push_back({.row = 5,
                             .channel = 2,
                             .note = 61,
                             .instrument = 1,
                             .volume = 32,
                             .effect = 0x10,
                             .param = 3});
    desc.patterns.push_back(pattern);
    desc.orders = {0};
    temp_dir dir;
    std::string path = dir.file("cells.xm");
    ASSERT_TRUE(write_module_file(desc, path));
    // Defaults with verbosity 0 keep the load independent of an earlier test's settings.
    default_settings(settings);
    settings.verbosity_level = 0;
    unload_module();
    ASSERT_EQ(open_module(path.c_str()), 1);
    ModPlugFile *file = modplug_file(loaded_module);
    unsigned rows = 0;
    const ModPlugNote *cells = ModPlug_GetPattern(file, 0, &rows);
    ASSERT_NE(cells, nullptr);
    ASSERT_EQ(modplug_decoder.pattern_rows(loaded_module, 0), static_cast<int>(rows));
    EXPECT_EQ(rows, 16u);
    unsigned channels = ModPlug_NumChannels(file);
    ASSERT_EQ(channels, 3u);
    int nonempty = 0;
    for (unsigned row = 0; row < rows; ++row)
        for (unsigned channel = 0; channel < channels; ++channel) {
            // The library's array runs row after row, so the cell at row 5, channel 2 sits at 5 *
            // 3 + 2 = 17.
            const ModPlugNote &want = cells[row * channels + channel];
            decoder_cell got = modplug_decoder.pattern_cell(loaded_module, 0, static_cast<int>(row),
                                                            static_cast<int>(channel));
            EXPECT_EQ(got.note, want.Note);
            EXPECT_EQ(got.instrument, want.Instrument);
            EXPECT_EQ(got.volume_effect, want.VolumeEffect);
            EXPECT_EQ(got.effect, want.Effect);
            EXPECT_EQ(got.volume, want.Volume);
            EXPECT_EQ(got.parameter, want.Parameter);
            nonempty += want.Note != 0;
        }
    // Exactly the two written notes turn up, so the matching cells cannot be two all-empty
    // patterns agreeing.
    EXPECT_EQ(nonempty, 2);
    // Pattern 255 is past the slots the library fills, so the engine answers -1 instead of reading
    // cells.
    EXPECT_EQ(modplug_decoder.pattern_rows(loaded_module, 255), -1);
    unload_module();
}

} // namespace
