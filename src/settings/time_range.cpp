#include "settings/time_range.h"

#include <cctype>
#include <cinttypes>
#include <cstdio>

int64_t range_from_ms = -1;
int64_t range_to_ms = -1;

namespace {

// Reads digits at text into value; returns how many, 0 for none. Stops adding before the
// value could overflow: every caller bounds the result far lower.
int read_digits(const char *&text, int64_t &value) {
    int count = 0;
    value = 0;
    for (; std::isdigit(static_cast<unsigned char>(*text)); ++text, ++count)
        if (value < MAX_TIME_MS)
            value = value * 10 + (*text - '0');
    return count;
}

} // namespace

int parse_time_position(const char *text, int64_t &milliseconds) {
    if (text == nullptr)
        return 0;
    const char *at = text;
    // Up to three fields, hours:minutes:seconds, the last one read as seconds.
    int64_t fields[3] = {0, 0, 0};
    int count = 0;
    for (;;) {
        int64_t value = 0;
        if (read_digits(at, value) == 0 || count == 3)
            return 0;
        fields[count++] = value;
        if (*at != ':')
            break;
        ++at;
    }
    // A fraction of the last field, rounded to the millisecond.
    int64_t fraction_ms = 0;
    if (*at == '.') {
        ++at;
        int64_t scale = 100;
        int digits = 0;
        for (; std::isdigit(static_cast<unsigned char>(*at)); ++at, ++digits) {
            if (digits < 3)
                fraction_ms += (*at - '0') * scale;
            else if (digits == 3 && *at >= '5')
                ++fraction_ms;
            scale /= 10;
        }
        if (digits == 0)
            return 0;
    }
    if (*at != '\0')
        return 0;
    int64_t seconds = fields[count - 1];
    // Below the first field, minutes and seconds stay below 60, as a clock shows them.
    if (count > 1 && seconds >= 60)
        return 0;
    if (count == 3 && fields[1] >= 60)
        return 0;
    int64_t total_seconds = count == 1   ? seconds
                            : count == 2 ? fields[0] * 60 + seconds
                                         : (fields[0] * 60 + fields[1]) * 60 + seconds;
    if (total_seconds > MAX_TIME_MS / 1000)
        return 0;
    int64_t total = total_seconds * 1000 + fraction_ms;
    if (total > MAX_TIME_MS)
        return 0;
    milliseconds = total;
    return 1;
}

int looks_like_time(const char *text) {
    for (; *text != '\0'; ++text)
        if (*text == ':' || *text == '.')
            return 1;
    return 0;
}

uint64_t time_to_frames(int64_t milliseconds, int32_t rate) {
    if (milliseconds <= 0 || rate <= 0)
        return 0;
    return static_cast<uint64_t>(milliseconds) * static_cast<uint64_t>(rate) / 1000;
}

uint64_t range_frame_count(int32_t rate) {
    if (range_to_ms < 0)
        return 0;
    int64_t from = range_from_ms > 0 ? range_from_ms : 0;
    return time_to_frames(range_to_ms, rate) - time_to_frames(from, rate);
}

int time_range_set() {
    return range_from_ms >= 0 || range_to_ms >= 0 ? 1 : 0;
}

time_text time_position_text(int64_t milliseconds) {
    int64_t ms = milliseconds > 0 ? milliseconds : 0;
    time_text result;
    std::snprintf(result.text, sizeof result.text, "%" PRId64 ":%02d.%03d", ms / 60000,
                  static_cast<int>(ms / 1000 % 60), static_cast<int>(ms % 1000));
    return result;
}
