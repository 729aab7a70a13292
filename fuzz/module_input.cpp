/*
 * Prepares and serves what the decoder fuzz targets share. module_input_setup fixes the two file
 * names, opens /dev/null and allocates the render chunk, so it must run before the other calls.
 * load_module_input writes each input to the module file and loads it through the program's
 * module_path. exercise_module_texts then runs the text jobs on whatever is loaded.
 */
#include "module_input.h"

#include <climits>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <string>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "app/module_json.h"
#include "export/pager.h"
#include "export/song_text.h"
#include "fuzz_support.h"
#include "playback/audio_output.h"
#include "playback/module_loader.h"
#include "playback/module_state.h"

namespace {

std::string module_file;
std::string message_file;
// module_path points into this buffer, marked not owned, for each load.
char path_buffer[PATH_MAX];
int null_fd = -1;
std::unique_ptr<unsigned char[]> chunk;

} // namespace

void module_input_setup() {
    module_file = fuzz_file_dir() + "/input.module";
    message_file = fuzz_file_dir() + "/message.txt";
    // Keeps the copy below, terminator included, within path_buffer.
    require(module_file.size() < sizeof path_buffer);
    null_fd = open("/dev/null", O_WRONLY);
    require(null_fd >= 0);
    chunk.reset(new unsigned char[MIX_BUFFER_SIZE]);
}

int load_module_input(const uint8_t *data, size_t size) {
    write_file(module_file, data, size);
    std::memcpy(path_buffer, module_file.c_str(), module_file.size() + 1);
    module_path = path_buffer;
    module_path_owned = 0;
    load_module();
    // A refused module shows as module_path left null after load_module.
    return module_path != nullptr ? 1 : 0;
}

void exercise_module_texts(const char *message) {
    list_sample_names(null_fd);
    list_instrument_names(null_fd);
    if (message != nullptr)
        page_text(message, static_cast<int32_t>(std::strlen(message)));
    save_message(message_file.c_str());
    std::string description;
    // A description that is not produced, or that does not parse as JSON, fails the run through
    // require.
    require(describe_loaded_module(module_path, description) == 1);
    require(nlohmann::json::accept(description));
}

unsigned char *module_chunk() {
    return chunk.get();
}
