/*
 * Test helpers for temporary directories, console redirection, files and AIFF inspection. Output
 * capture points descriptors 1 and 2 at temporary files around the body and reads them back
 * afterwards. run_with_input also points descriptor 0 at a temporary file holding the input and
 * wraps capture_output, resetting the console reader on both sides. AIFF files are read through
 * libsndfile or walked chunk by chunk on their raw bytes.
 */
#include "test_support.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdio_ext.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "console/console_input.h"
#include "console/log.h"
#include "settings/settings.h"

namespace {

// The unit tests set the settings' verbosity as the program's users do; the log follows it
// from the start, as main makes it.
const bool log_follows_settings = (log_set_verbosity(&settings.verbosity_level), true);

} // namespace

temp_dir::temp_dir() {
    // mkdtemp replaces the six X characters in place, which is why the pattern is passed as
    // writable data.
    std::string pattern = (std::filesystem::temp_directory_path() / "marrowtide-XXXXXX").string();
    char *made = mkdtemp(pattern.data());
    // Without a directory no test can run, so the process stops.
    if (made == nullptr)
        std::abort();
    path = made;
}

temp_dir::~temp_dir() {
    // The error_code overload keeps the destructor from throwing when removal fails.
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

namespace {

std::string slurp(FILE *file) {
    std::string text;
    // The body's writes left the offset at the end; reading starts again from the first byte.
    rewind(file);
    char buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, file)) > 0)
        text.append(buffer, got);
    return text;
}

} // namespace

captured_output capture_output(const std::function<void()> &body) {
    // Text buffered before the call still goes to the real streams, not into the capture.
    fflush(stdout);
    fflush(stderr);
    FILE *out_file = tmpfile();
    FILE *err_file = tmpfile();
    int saved_out = dup(1);
    int saved_err = dup(2);
    dup2(fileno(out_file), 1);
    dup2(fileno(err_file), 2);
    body();
    // The body's buffered text must reach the temporary files before the descriptors are put back.
    fflush(stdout);
    fflush(stderr);
    dup2(saved_out, 1);
    dup2(saved_err, 2);
    close(saved_out);
    close(saved_err);
    captured_output result{slurp(out_file), slurp(err_file)};
    fclose(out_file);
    fclose(err_file);
    return result;
}

captured_output run_with_input(const std::string &input, const std::function<void()> &body) {
    // A regular file rather than a pipe: no writer to block on, whatever the input's size.
    FILE *in_file = tmpfile();
    if (in_file == nullptr)
        std::abort();
    // Flushed and rewound before the dup2, since descriptor 0 then shares this file's offset and
    // must begin at byte 0.
    fwrite(input.data(), 1, input.size(), in_file);
    fflush(in_file);
    rewind(in_file);
    // Returns -1 when no standard input is open; that case is handled when restoring.
    int saved_in = dup(0);
    // stdin's buffer may still hold bytes of the previous descriptor 0; drop them so body
    // reads only input, and clear a stale end-of-file mark.
    __fpurge(stdin);
    dup2(fileno(in_file), 0);
    clearerr(stdin);
    prepare_console_input(); // the console reader keeps its own buffer and end state
    captured_output result = capture_output(body);
    // Drops whatever the body left unread in stdin's buffer before the old descriptor returns.
    __fpurge(stdin);
    if (saved_in >= 0) {
        dup2(saved_in, 0);
        close(saved_in);
    } else {
        close(0); // there was no standard input to restore
    }
    clearerr(stdin);
    prepare_console_input();
    fclose(in_file);
    return result;
}

std::vector<std::string> text_lines(const std::string &text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    // getline drops each line feed, and a final line feed adds no empty line: "a\n\nb\n" gives
    // "a", "", "b".
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

bool write_file(const std::string &path, const std::string &bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << bytes;
    // False when the file could not be opened or the write failed.
    return static_cast<bool>(file);
}

std::string read_file(const std::string &path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    // An unopened file inserts nothing, leaving the text empty.
    text << file.rdbuf();
    return text.str();
}

read_back read_aiff(const std::string &path) {
    read_back got;
    SNDFILE *sound = sf_open(path.c_str(), SFM_READ, &got.info);
    EXPECT_NE(sound, nullptr) << sf_strerror(nullptr);
    if (sound == nullptr)
        return got;
    // Samples are interleaved, frames times channels, so 100 stereo frames need 200 ints.
    got.samples.resize(static_cast<size_t>(got.info.frames * got.info.channels));
    EXPECT_EQ(sf_read_int(sound, got.samples.data(), static_cast<sf_count_t>(got.samples.size())),
              static_cast<sf_count_t>(got.samples.size()));
    if (const char *title = sf_get_string(sound, SF_STR_TITLE))
        got.title = title;
    if (const char *comment = sf_get_string(sound, SF_STR_COMMENT))
        got.comment = comment;
    sf_close(sound);
    return got;
}

namespace {

uint32_t big_endian_u32(const std::string &bytes, size_t at) {
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i)
        value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

} // namespace

std::optional<std::string> aiff_chunk(const std::string &file, const std::string &id) {
    // The FORM header's own size field is not checked; the walk is bounded by the file's length.
    if (file.size() < 12 || file.compare(0, 4, "FORM") != 0 || file.compare(8, 4, "AIFF") != 0)
        return std::nullopt;
    size_t at = 12;
    while (at + 8 <= file.size()) {
        size_t size = big_endian_u32(file, at + 4);
        // A chunk that claims more bytes than remain ends the search with nothing.
        if (at + 8 + size > file.size())
            return std::nullopt;
        if (file.compare(at, 4, id) == 0)
            return file.substr(at + 8, size);
        // Chunks are padded to even length: a 5-byte chunk at 12 puts the next at 12 + 8 + 5 + 1 =
        // 26.
        at += 8 + size + size % 2;
    }
    return std::nullopt;
}
