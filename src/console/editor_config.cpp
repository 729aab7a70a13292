#include "console/editor_config.h"

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "console/fd_write.h"
#include "console/home_directory.h"

namespace {

// More than any configuration needs; a larger file is read this far.
constexpr size_t CONFIG_LIMIT = 1 << 20;

std::string config_path() {
    if (const char *named = std::getenv("EDITRC"))
        return named;
    const char *home = home_directory();
    return home != nullptr ? std::string(home) + "/.editrc" : std::string();
}

// The file's bytes, or nothing when it is no regular file or cannot be read.
std::string read_regular_file(const std::string &path) {
    if (path.empty())
        return {};
    fd_closer file(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat status;
    if (file.fd < 0 || fstat(file.fd, &status) != 0 || !S_ISREG(status.st_mode))
        return {};
    std::string text;
    char block[4096];
    while (text.size() < CONFIG_LIMIT) {
        ssize_t got = read(file.fd, block, sizeof block);
        if (got <= 0)
            break;
        text.append(block, static_cast<size_t>(got));
    }
    return text;
}

} // namespace

std::vector<std::string> read_editor_config() {
    std::vector<std::string> commands;
    std::istringstream lines(read_regular_file(config_path()));
    std::string line;
    while (std::getline(lines, line)) {
        size_t start = line.find_first_not_of(" \t\r\v\f");
        if (start != std::string::npos && line[start] != '#')
            commands.push_back(line.substr(start));
    }
    return commands;
}

int editor_config_repeats(const std::string &command) {
    std::istringstream words(command);
    std::string name;
    words >> name;
    // "program:command" applies to that program alone (libedit skips the others).
    size_t colon = name.find(':');
    if (colon != std::string::npos)
        name.erase(0, colon + 1);
    bool binding = name == "bind";
    if (!binding && name != "setty")
        return 0;
    bool removal = false;
    int operands = 0;
    std::string word;
    while (words >> word) {
        if (operands == 0 && word.size() == 2 && word[0] == '-') {
            if (binding && (word[1] == 'e' || word[1] == 'v'))
                return 1; // a whole key map chosen afresh
            if (binding && word[1] == 'l')
                return 0; // the list of editor functions
            removal = removal || (binding && word[1] == 'r');
            continue;
        }
        ++operands;
    }
    // Without operands both list; "bind KEY" shows that key's binding.
    if (binding)
        return operands >= 2 || (operands == 1 && removal) ? 1 : 0;
    return operands >= 1 ? 1 : 0;
}
