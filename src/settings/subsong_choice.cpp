/*
 * Holds the session's subsong choice and reads a subsong number, refusing anything outside 1 to
 * MAX_SUBSONG.
 */
#include "settings/subsong_choice.h"

#include "console/text.h"

int32_t chosen_subsong = 0;

int parse_subsong_number(const char *text, int32_t &number) {
    long value = 0;
    if (text == nullptr || !parse_whole_number(text, 1, MAX_SUBSONG, value))
        return 0;
    number = static_cast<int32_t>(value);
    return 1;
}
