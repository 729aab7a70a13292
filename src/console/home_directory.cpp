/*
 * Gives $HOME only when it names something; empty counts as unset.
 */
#include "console/home_directory.h"

#include <cstdlib>

const char *home_directory() {
    const char *home = std::getenv("HOME");
    return home != nullptr && home[0] != '\0' ? home : nullptr;
}
