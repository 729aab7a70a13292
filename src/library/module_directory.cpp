/*
 * Gathers the files of one directory that may be modules. Names are read from the stream first,
 * hidden ones dropped, and sorted before any file is examined, so stream order never shows in
 * songs. Each name is joined to the directory, stat follows links, and only non-empty regular
 * files are kept, each probed for its report_refusal flag. errno is reset before every readdir
 * because a null return alone cannot tell the end from a failure.
 */
#include "library/module_directory.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <string>
#include <sys/stat.h>

#include "library/header_probe.h"

namespace {

struct directory_closer {
    DIR *directory;
    ~directory_closer() { closedir(directory); }
};

std::string joined(const char *directory, const char *name) {
    std::string path(directory);
    // Adds a '/' only when one is missing, so "d" and "d/" both give "d/name".
    if (path.empty() || path.back() != '/')
        path.push_back('/');
    return path + name;
}

int probe_recognises(const std::string &path) {
    unsigned char header[PROBE_HEADER_BYTES];
    ssize_t got = read_file_start(path.c_str(), header, sizeof header);
    header_probe probe{};
    // A failed open (-1) or a failed read (0) counts as unrecognised, giving 0.
    return got > 0 && probe_header(probe, header, static_cast<int32_t>(got)) == 0 ? 1 : 0;
}

} // namespace

int list_module_files(const char *directory, std::vector<song_entry> &songs) {
    DIR *stream = opendir(directory);
    if (stream == nullptr)
        return 0;
    directory_closer closer{stream};
    std::vector<std::string> names;
    errno = 0;
    while (const dirent *entry = readdir(stream)) {
        if (entry->d_name[0] != '.')
            names.emplace_back(entry->d_name);
        errno = 0;
    }
    // A stream error returns before songs is touched, so no partial listing is appended.
    if (errno != 0)
        return 0;
    std::sort(names.begin(), names.end());
    for (const std::string &name : names) {
        std::string path = joined(directory, name.c_str());
        struct stat status;
        if (stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_size == 0)
            continue;
        songs.push_back({path, probe_recognises(path)});
    }
    return 1;
}
