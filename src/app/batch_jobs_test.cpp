/*
 * Tests run_batch_jobs on a two-order IT module written fresh into each test's temporary
 * directory. The jobs read and change global state (startup, settings, the order range, the loaded
 * module), so the fixture resets it before each test and releases the module after. Each export
 * case loads the module, sets the output file, kind and range, and then checks the return value,
 * the status, the error text and whether the file was created. The last test goes through
 * run_startup instead, with a file that does not exist.
 */
#include "app/batch_jobs.h"

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "app/command_line.h"
#include "app/startup.h"
#include "console/exit_status.h"
#include "module_writer.h"
#include "playback/module_loader.h"
#include "playback/module_state.h"
#include "settings/render_options.h"
#include "settings/settings.h"
#include "test_support.h"

namespace {

// Two orders of a short tune: order positions 0 and 1.
constexpr const char *TWO_ORDERS = "format it\n"
                                   "name Batch Jobs\n"
                                   "channels 1\n"
                                   "speed 3\n"
                                   "sample square 32 8 loop lead\n"
                                   "pattern 0 8\n"
                                   "note 0 0 C-4 1\n"
                                   "pattern 1 8\n"
                                   "note 0 0 C#4 1\n";

// The jobs run on a loaded module as the start-up sequence runs them, and hand back the
// status the process would end with.
struct batch_jobs_fixture : ::testing::Test {
    void SetUp() override {
        startup = startup_choices{};
        default_settings(settings);
        settings.verbosity_level = 0;
        // The export cases set start_order and stop_order, so each test starts from the full range
        // again.
        start_order = 0;
        stop_order = -1;
        loop_count = 0;
        song = dir.file("song.it");
        module_description desc;
        std::string error;
        ASSERT_TRUE(parse_module_description(TWO_ORDERS, desc, error)) << error;
        ASSERT_TRUE(write_module_file(desc, song));
    }
    void TearDown() override {
        unload_module();
        startup = startup_choices{};
        default_settings(settings);
    }
    void load() {
        // module_path points into song's buffer and is marked not owned. This is why TearDown
        // unloads before the fixture's members are destroyed.
        module_path = song.data();
        module_path_owned = 0;
        load_module();
        // As a fatal assertion in a helper, this returns only from load; the calling test goes on.
        ASSERT_NE(module_path, nullptr);
    }
    // Runs the jobs; returns what run_batch_jobs said, the status and the messages.
    struct outcome {
        int ended;
        exit_status status;
        std::string err;
    };
    outcome run() {
        outcome result{0, STATUS_OK, ""};
        // Only standard error is kept. ended is set inside the lambda, and the 0 it starts with
        // shows up if the call never runs.
        result.err = capture_output([&] { result.ended = run_batch_jobs(result.status); }).err;
        return result;
    }

    temp_dir dir;
    std::string song;
};

TEST_F(batch_jobs_fixture, ExportsEndWithTheirStatus) {
    struct export_case {
        const char *what;
        const char *file;
        int kind;
        uint32_t start;
        int32_t stop;
        exit_status status;
        std::string err;
        bool written;
    } cases[] = {
        {"a WAVE export", "out.wav", EXPORT_WAV, 0, -1, STATUS_OK, "", true},
        {"the range's last order", "last.flac", EXPORT_FLAC, 1, 2, STATUS_OK, "", true},
        {"no format", "out.xyz", EXPORT_UNKNOWN, 0, -1, STATUS_FAILED,
         ">>> ERROR: CAN'T guess format of <" + dir.file("out.xyz") + ">\n", false},
        {"a start past the last order", "past.wav", EXPORT_WAV, 2, -1, STATUS_FAILED,
         ">>> ERROR: -a 2 is past the song's last order, 1\n", false},
        {"a stop past the end", "stop.wav", EXPORT_WAV, 0, 3, STATUS_FAILED,
         ">>> ERROR: -z 3 is past the song's end, order 2\n", false},
        {"the decoder cannot save", "out.it", EXPORT_IT, 0, -1, STATUS_FAILED,
         ">>> ERROR: ModPlug compiled without 'save' support\n>>> ERROR: export failed!\n", false},
    };
    for (const export_case &c : cases) {
        SCOPED_TRACE(c.what);
        load();
        std::string out = dir.file(c.file);
        startup.output_path = out.c_str();
        startup.export_kind = c.kind;
        // With orders 0 and 1, start 1 with stop 2 passes, since 1 < 2 and 2 is not past 2. Start
        // 2 is refused because 2 >= 2 orders. Stop 3 is refused because 3 > 2.
        start_order = c.start;
        stop_order = c.stop;
        outcome got = run();
        EXPECT_EQ(got.ended, 1);
        EXPECT_EQ(got.status, c.status);
        EXPECT_EQ(got.err, c.err);
        EXPECT_EQ(std::filesystem::exists(out), c.written);
        // The no-format case returns without releasing the module, so it is released here before
        // the next case loads it again.
        unload_module();
    }
}

TEST_F(batch_jobs_fixture, TextsThatCannotBeWrittenFailTheJob) {
    load();
    // Writes to /dev/full fail with no space left, so the sample list fails. The instrument list
    // after it must still be written.
    startup.sample_names_file = "/dev/full";
    std::string instruments = dir.file("instruments.txt");
    startup.instrument_names_file = instruments.c_str();
    outcome got = run();
    EXPECT_EQ(got.ended, 1);
    EXPECT_EQ(got.status, STATUS_FAILED);
    EXPECT_NE(got.err.find("CAN'T write(\"/dev/full\"): No space left on device"),
              std::string::npos);
    // The job after the failed one still ran, and the module is released.
    EXPECT_TRUE(std::filesystem::exists(instruments));
    EXPECT_EQ(module_path, nullptr);
}

TEST_F(batch_jobs_fixture, WithoutJobsTheSequenceGoesOn) {
    load();
    // With no job asked for, run_batch_jobs returns 0 and leaves the module loaded.
    outcome got = run();
    EXPECT_EQ(got.ended, 0);
    EXPECT_NE(module_path, nullptr);
}

TEST_F(batch_jobs_fixture, AModuleThatDoesNotLoadEndsTheStartWithStatusFour) {
    std::string missing = dir.file("missing.it");
    // Loading this missing path fails, and run_startup must end with STATUS_NOT_LOADED and the
    // loader's system error.
    module_path = missing.data();
    module_path_owned = 0;
    exit_status status = STATUS_OK;
    captured_output printed = capture_output([&] { status = run_startup(); });
    EXPECT_EQ(status, STATUS_NOT_LOADED);
    EXPECT_NE(printed.err.find("file load: No such file or directory"), std::string::npos)
        << printed.err;
}

} // namespace
