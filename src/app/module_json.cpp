#include "app/module_json.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "console/base64.h"
#include "console/fd_write.h"
#include "console/log.h"
#include "console/program_exit.h"
#include "console/standard_descriptors.h"
#include "console/utf8_text.h"
#include "export/song_text.h"
#include "playback/decoder.h"
#include "playback/module_facts.h"
#include "playback/module_loader.h"
#include "playback/module_state.h"
#include "tables/info_table.h"

namespace {

// Keys in the order they are added, so every line reads "file" first.
using json = nlohmann::ordered_json;

std::string utf8_text(const char *text) {
    std::string out;
    if (text != nullptr)
        append_module_text_utf8(out, text, std::strlen(text));
    return out;
}

json name_list(unsigned int count, unsigned int (*name)(unsigned int, char *)) {
    json names = json::array();
    for (unsigned int number = 1; number <= count; ++number) {
        char text[LIST_NAME_ROOM];
        name(number, text);
        names.push_back(utf8_text(text));
    }
    return names;
}

// A path is bytes, not a module text: "file" reads as the name where it is UTF-8, and a
// name that is not keeps its exact bytes in "file_base64", so no two files share a line.
void describe_path(json &description, const char *path) {
    size_t length = std::strlen(path);
    std::string text;
    size_t replaced = append_utf8_replacing_invalid(text, path, length);
    description["file"] = text;
    if (replaced == 0)
        return;
    std::string bytes;
    append_base64(bytes, path, length);
    description["file_base64"] = bytes;
}

json song_message() {
    const char *message = module_message();
    if (message == nullptr)
        return nullptr;
    // Lines in the decoder's message end with CR; the description has Unix line ends,
    // as the -m file does.
    std::string text = utf8_text(message);
    for (char &c : text)
        if (c == '\r')
            c = '\n';
    return text;
}

} // namespace

int describe_loaded_module(const char *path, std::string &out) {
    // The JSON library reports memory exhaustion by exception; it ends here.
    try {
        json description;
        describe_path(description, path);
        description["title"] = utf8_text(module_name());
        description["format"] = module_type_name();
        description["length_ms"] = module_length_ms();
        description["channels"] = module_channel_count();
        description["patterns"] = module_stored_pattern_count();
        // The decoder's "number of patterns" is the length of the order list.
        description["orders"] = static_cast<unsigned>(module_order_count());
        description["samples"] = name_list(module_sample_count(), sample_list_name);
        description["instruments"] = name_list(module_instrument_count(), instrument_list_name);
        description["message"] = song_message();
        description["engine"] = current_decoder->name;
        // Only where there is a choice: a module of one song has no list.
        if (int subsongs = module_subsong_count(); subsongs > 1) {
            json lengths = json::array();
            for (int subsong = 0; subsong < subsongs; ++subsong)
                lengths.push_back(module_subsong_length_ms(subsong));
            description["subsongs"] = lengths;
        }
        // Every text is valid UTF-8 already; replacing, not throwing, is only a safety net.
        out = description.dump(-1, ' ', false, json::error_handler_t::replace);
        out.push_back('\n');
        return 1;
    } catch (const std::exception &) {
        return 0;
    }
}

exit_status run_describe_job() {
    std::string line;
    if (!describe_loaded_module(module_path, line))
        exit_out_of_memory();
    std::fflush(stdout);
    // A standard output closed at start-up is /dev/null now, which would take the line
    // and lose it: report it as the write onto the closed descriptor would have failed.
    bool written = false;
    if (standard_descriptor_was_missing(STDOUT_FILENO))
        errno = EBADF;
    else
        written = write_all(STDOUT_FILENO, line.data(), line.size()) != 0;
    if (!written)
        log_error("CAN'T write(): %s\n", std::strerror(errno));
    unload_module();
    return written ? STATUS_OK : STATUS_FAILED;
}
