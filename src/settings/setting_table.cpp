/*
 * Answers lookups over setting_table, the sentinel-ended array of rows: by option letter or shell
 * command, by value (clamping, acceptance, display text) and by typed word under a match rule.
 * Every scan stops at the row whose field is null. A compile-time check keeps each row at its
 * setting_id, so indexing the table by id gives that setting.
 */
#include "settings/setting_table.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {

// The rows stand in the order of their ids, which the fronts use to name them.
constexpr bool rows_follow_ids() {
    // The four on/off effect rows all point at effect_flags, so this list places them by field
    // alone.
    constexpr int32_t player_settings::*FIELDS[SETTING_COUNT] = {
        &player_settings::sample_rate,     &player_settings::resampling_mode,
        &player_settings::effect_flags,    &player_settings::effect_flags,
        &player_settings::effect_flags,    &player_settings::effect_flags,
        &player_settings::channel_count,   &player_settings::master_volume,
        &player_settings::reverb_depth,    &player_settings::reverb_delay,
        &player_settings::bass_amount,     &player_settings::bass_range,
        &player_settings::surround_depth,  &player_settings::surround_delay,
        &player_settings::little_endian,   &player_settings::table_style,
        &player_settings::verbosity_level,
    };
    for (int32_t id = 0; id < SETTING_COUNT; ++id)
        if (setting_table[id].field != FIELDS[id])
            return false;
    // The sentinel must come right after the last id, so the table holds no extra rows.
    return setting_table[SETTING_COUNT].field == nullptr;
}
static_assert(rows_follow_ids(), "setting_table's rows follow setting_id");

// The shell rule with an any-case word ignores case. The answer rule on a prefix row accepts text
// that starts with the word, so "little-endian" matches "little". Everything else compares the
// whole text as written.
bool word_matches(const setting_word &word, const char *text, setting_match rule, bool by_prefix) {
    if (rule == SETTING_MATCH_SHELL && (word.flags & SETTING_WORD_ANY_CASE) != 0)
        return strcasecmp(text, word.word) == 0;
    if (rule == SETTING_MATCH_ANSWER && by_prefix)
        return std::strncmp(text, word.word, std::strlen(word.word)) == 0;
    return std::strcmp(text, word.word) == 0;
}

} // namespace

const setting_row *setting_of_option(char letter) {
    if (letter == '\0')
        return nullptr;
    for (const setting_row *row = setting_table; row->field != nullptr; ++row)
        if (row->option_letter == letter)
            return row;
    return nullptr;
}

const setting_row *setting_of_command(const char *name) {
    for (const setting_row *row = setting_table; row->field != nullptr; ++row)
        if (row->command != nullptr && std::strcmp(row->command, name) == 0)
            return row;
    return nullptr;
}

// Taking int64_t lets out-of-range inputs clamp instead of wrapping: for volume (1..768),
// 4294967295 gives 768 and 0 gives 1.
int32_t setting_clamp(const setting_row &row, int64_t value) {
    if (value < row.lower)
        return row.lower;
    return value > row.upper ? row.upper : static_cast<int32_t>(value);
}

int setting_accepts(const setting_row &row, int32_t value) {
    // Word rows accept only their words' values; their lower and upper are not consulted here.
    if (row.words == nullptr)
        return value >= row.lower && value <= row.upper ? 1 : 0;
    for (const setting_word *word = row.words; word->word != nullptr; ++word)
        if (word->value == value)
            return 1;
    return 0;
}

const setting_word *setting_word_matching(const setting_row &row, const char *text,
                                          setting_match rule) {
    if (row.words == nullptr)
        return nullptr;
    for (const setting_word *word = row.words; word->word != nullptr; ++word)
        if (word_matches(*word, text, rule, row.answer_by_prefix))
            return word;
    return nullptr;
}

const char *setting_value_text(const setting_row &row, int32_t value) {
    // An alias with no shown text is passed over, so a later word with the same value can still
    // supply one.
    if (row.words != nullptr)
        for (const setting_word *word = row.words; word->word != nullptr; ++word)
            if (word->value == value && word->shown != nullptr)
                return word->shown;
    return row.other_text;
}

void setting_word_list(const setting_row &row, const char *separator, char *text, size_t size) {
    // With no room not even a terminator fits, so nothing is written.
    if (size == 0)
        return;
    text[0] = '\0';
    if (row.words == nullptr)
        return;
    size_t used = 0;
    const char *before = "";
    for (const setting_word *word = row.words; word->word != nullptr; ++word) {
        if ((word->flags & SETTING_WORD_LISTED) == 0)
            continue;
        int written = std::snprintf(text + used, size - used, "%s%s", before, word->word);
        // snprintf has already written a cut, terminated piece, so stopping here leaves the text
        // ending mid-word: 9 bytes give "NO_INTER".
        if (written < 0 || static_cast<size_t>(written) >= size - used)
            return;
        used += static_cast<size_t>(written);
        before = separator;
    }
}

int32_t setting_table_rows(setting_table_id table) {
    int32_t count = 0;
    for (const setting_row *row = setting_table; row->field != nullptr; ++row)
        if (row->table == table)
            ++count;
    return count;
}

const setting_row *setting_table_row(setting_table_id table, int32_t index) {
    if (index < 0)
        return nullptr;
    for (const setting_row *row = setting_table; row->field != nullptr; ++row)
        if (row->table == table && index-- == 0)
            return row;
    return nullptr;
}
