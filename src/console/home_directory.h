#pragma once
// The user's home directory, where the settings file and ~/.editrc live.

/// $HOME, or null when it is unset or empty: an empty HOME names no directory, and taken
/// as a prefix it would put the user's files in "/" or in the working directory.
const char *home_directory();
