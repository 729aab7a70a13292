/*
 * Holds the session's loop count and export fade, and turns command-line text into them.
 * parse_loop_count leaves the -1..MAX_LOOP_COUNT range check to parse_whole_number, while fade
 * text is parsed here and clamped separately by set_fade_seconds.
 */
#include "settings/render_options.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

#include "console/text.h"

int32_t loop_count = 0;
double fade_seconds = 0;

int parse_loop_count(const char *text, int32_t &count) {
    long value = 0;
    if (!parse_whole_number(text, -1, MAX_LOOP_COUNT, value))
        return 0;
    count = static_cast<int32_t>(value);
    return 1;
}

void set_fade_seconds(double seconds) {
    // The comparison is false for a value that is not a number, which so gives no fade.
    if (!(seconds > 0))
        seconds = 0;
    fade_seconds = seconds > MAX_FADE_SECONDS ? MAX_FADE_SECONDS : seconds;
}

int parse_fade_seconds(const char *text, double &seconds) {
    if (text == nullptr)
        return 0;
    char *end = nullptr;
    double value = std::strtod(text, &end);
    if (end == text)
        return 0;
    while (std::isspace(static_cast<unsigned char>(*end)))
        ++end;
    // Trailing text as in "2s", a negative number, NaN and infinity all fail here, and seconds is
    // left untouched.
    if (*end != '\0' || !(value >= 0) || std::isinf(value))
        return 0;
    seconds = value;
    return 1;
}
