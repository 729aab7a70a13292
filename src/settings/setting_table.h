#pragma once
// Every field of the settings record described once: its command-line letter, its shell
// command, the numbers or words it accepts, its row in a settings table and its question
// in the advanced dialogue. The command line, the shell, the decoder, the tables and the
// dialogue all read these rows, so a setting is added or changed here alone.

#include <cstddef>
#include <cstdint>

#include "settings/settings.h"

/// One word a setting accepts, and what the settings table shows for its value.
struct setting_word {
    const char *word;  ///< what is typed; null ends a list
    int32_t value;     ///< what the word stores
    int32_t flags;     ///< SETTING_WORD_* bits
    const char *shown; ///< the table's text for value; null for a second word of a value
};

/// The word is offered in usage texts (else it is an accepted alias only).
inline constexpr int32_t SETTING_WORD_LISTED = 1;
/// The shell takes the word in any case; the command line always wants it as written.
inline constexpr int32_t SETTING_WORD_ANY_CASE = 2;

/// The two settings tables.
enum setting_table_id : int32_t { SETTINGS_SOUND_TABLE, SETTINGS_ADVANCED_TABLE };

struct setting_row {
    int32_t player_settings::*field; ///< null in the sentinel row
    char option_letter;              ///< the command line's letter; '\0' for none
    const char *command;             ///< the shell command; null for none
    int32_t effect_bit;              ///< an on/off effect: its bit of effect_flags; else 0
    int32_t lower;                   ///< the smallest number accepted, and the lower clamp
    int32_t upper;                   ///< the largest number accepted, and the upper clamp
    const setting_word *words;       ///< the accepted words, null-ended; null for numbers
    const char *other_text;          ///< the table's text for a value no word has
    bool answer_by_prefix;           ///< the dialogue takes an answer beginning with a word
    setting_table_id table;          ///< the settings table that shows the field
    const char *label;               ///< its label there
    const char *unit;                ///< the advanced table's unit after the number; null for none
    size_t room;                     ///< the advanced table's bytes for the value text
    const char *question;            ///< the advanced dialogue's question; null when not asked
};

/// The rows of setting_table, in the order of the settings tables and of the dialogue.
enum setting_id : int32_t {
    SETTING_SAMPLE_RATE,
    SETTING_RESAMPLING,
    SETTING_NOISE_REDUCTION,
    SETTING_REVERB,
    SETTING_MEGABASS,
    SETTING_SURROUND,
    SETTING_CHANNELS,
    SETTING_VOLUME,
    SETTING_REVERB_DEPTH,
    SETTING_REVERB_DELAY,
    SETTING_BASS_AMOUNT,
    SETTING_BASS_RANGE,
    SETTING_SURROUND_DEPTH,
    SETTING_SURROUND_DELAY,
    SETTING_BYTE_ORDER,
    SETTING_TABLE_STYLE,
    SETTING_VERBOSITY,
    SETTING_COUNT
};

// The sample rates the program offers, in Hz.
inline constexpr setting_word SAMPLE_RATE_WORDS[] = {
    {"11025", 11025, SETTING_WORD_LISTED, nullptr},
    {"16000", 16000, SETTING_WORD_LISTED, nullptr},
    {"22050", 22050, SETTING_WORD_LISTED, nullptr},
    {"24000", 24000, SETTING_WORD_LISTED, nullptr},
    {"32000", 32000, SETTING_WORD_LISTED, nullptr},
    {"44100", 44100, SETTING_WORD_LISTED, nullptr},
    {nullptr, 0, 0, nullptr},
};

inline constexpr setting_word RESAMPLING_WORDS[] = {
    {"NO_INTERPOLATE", 0, SETTING_WORD_LISTED | SETTING_WORD_ANY_CASE, "No Interpolation"},
    {"RESAMPLE", 0, 0, nullptr},
    {"LINEAR", 1, SETTING_WORD_LISTED | SETTING_WORD_ANY_CASE, "Linear"},
    {"SPLINE", 2, SETTING_WORD_LISTED | SETTING_WORD_ANY_CASE, "Spline"},
    {"FIR_FILTER", 3, SETTING_WORD_LISTED | SETTING_WORD_ANY_CASE, "Fir Filter"},
    {nullptr, 0, 0, nullptr},
};

inline constexpr setting_word CHANNEL_WORDS[] = {
    {"1", 1, SETTING_WORD_LISTED, "Mono"},
    {"2", 2, SETTING_WORD_LISTED, "Stereo"},
    {nullptr, 0, 0, nullptr},
};

// The dialogue takes any answer that begins with one of these words ("little-endian").
inline constexpr setting_word BYTE_ORDER_WORDS[] = {
    {"little", 1, SETTING_WORD_LISTED, "little-endian"},
    {"big", 0, SETTING_WORD_LISTED, "big-endian"},
    {nullptr, 0, 0, nullptr},
};

inline constexpr setting_word TABLE_STYLE_WORDS[] = {
    {"classic", 0, SETTING_WORD_LISTED, "classic"},
    {"strong", 1, SETTING_WORD_LISTED, "strong"},
    {"boxed", 2, SETTING_WORD_LISTED, "boxed"},
    {nullptr, 0, 0, nullptr},
};

// clang-format off
inline constexpr setting_row setting_table[SETTING_COUNT + 1] = {
    // field, letter, command, effect bit, lower, upper, words, other text, by prefix,
    // table, label, unit, room, question
    {&player_settings::sample_rate, 'r', "samplerate", 0, 0, 0, SAMPLE_RATE_WORDS, nullptr, false,
     SETTINGS_SOUND_TABLE, "Sampling Rate:", nullptr, 0, nullptr},
    {&player_settings::resampling_mode, 'M', "resampling", 0, 0, 0, RESAMPLING_WORDS, "Unknown",
     false, SETTINGS_SOUND_TABLE, "Resampling Mode:", nullptr, 0, nullptr},
    {&player_settings::effect_flags, 'N', "noise", EFFECT_NOISE_REDUCTION, 0, 0, nullptr, nullptr,
     false, SETTINGS_SOUND_TABLE, "Noise Reduction:", nullptr, 0, nullptr},
    {&player_settings::effect_flags, 'R', "reverb", EFFECT_REVERB, 0, 0, nullptr, nullptr, false,
     SETTINGS_SOUND_TABLE, "Reverb:", nullptr, 0, nullptr},
    {&player_settings::effect_flags, 'B', "megabass", EFFECT_MEGABASS, 0, 0, nullptr, nullptr,
     false, SETTINGS_SOUND_TABLE, "Megabass:", nullptr, 0, nullptr},
    {&player_settings::effect_flags, 'S', "surround", EFFECT_SURROUND, 0, 0, nullptr, nullptr,
     false, SETTINGS_SOUND_TABLE, "Surround:", nullptr, 0, nullptr},
    {&player_settings::channel_count, 'c', "channels", 0, 1, 2, CHANNEL_WORDS, "Invalid", false,
     SETTINGS_SOUND_TABLE, "Channels:", nullptr, 0, nullptr},
    {&player_settings::master_volume, 'v', "volume", 0, 1, 768, nullptr, nullptr, false,
     SETTINGS_SOUND_TABLE, "Master Volume:", nullptr, 0, nullptr},
    // The rooms are those the original program gave the value texts; a longer text is cut
    // to its room, so a damaged settings file cannot widen the table.
    {&player_settings::reverb_depth, '\0', nullptr, 0, 0, 100, nullptr, nullptr, false,
     SETTINGS_ADVANCED_TABLE, "Reverb Depth", nullptr, 8, "Reverb Depth [0-100]? "},
    {&player_settings::reverb_delay, '\0', nullptr, 0, 40, 200, nullptr, nullptr, false,
     SETTINGS_ADVANCED_TABLE, "Reverb Delay", "ms", 8, "Reverb Delay in ms. [40-200]? "},
    {&player_settings::bass_amount, '\0', nullptr, 0, 0, 100, nullptr, nullptr, false,
     SETTINGS_ADVANCED_TABLE, "Bass Amount", nullptr, 8, "Bass Amount [0-100]? "},
    {&player_settings::bass_range, '\0', nullptr, 0, 10, 100, nullptr, nullptr, false,
     SETTINGS_ADVANCED_TABLE, "Bass Range", "Hz", 8, "Bass Range in Hz. [10-100]? "},
    {&player_settings::surround_depth, '\0', nullptr, 0, 0, 100, nullptr, nullptr, false,
     SETTINGS_ADVANCED_TABLE, "Surround Depth", nullptr, 8, "Surround Depth [0-100]? "},
    {&player_settings::surround_delay, '\0', nullptr, 0, 5, 40, nullptr, nullptr, false,
     SETTINGS_ADVANCED_TABLE, "Surround Delay", "ms", 16, "Surround Delay in ms. [5-40]? "},
    {&player_settings::little_endian, '\0', nullptr, 0, 0, 0, BYTE_ORDER_WORDS, nullptr, true,
     SETTINGS_ADVANCED_TABLE, "Endianness", nullptr, 0,
     "local endianness [little-endian, big-endian]? "},
    {&player_settings::table_style, '\0', nullptr, 0, 0, 0, TABLE_STYLE_WORDS, "boxed", false,
     SETTINGS_ADVANCED_TABLE, "Appareance", nullptr, 0, "appareance [classic, strong, boxed]? "},
    // Three digits (or a sign and two) and the terminator.
    {&player_settings::verbosity_level, '\0', nullptr, 0, 0, 3, nullptr, nullptr, false,
     SETTINGS_ADVANCED_TABLE, "Verbosity", nullptr, 4, "verbosity level? "},
    {nullptr, '\0', nullptr, 0, 0, 0, nullptr, nullptr, false, SETTINGS_SOUND_TABLE, nullptr,
     nullptr, 0, nullptr},
};
// clang-format on

/// The row with command-line letter letter, or null ('\0' has none).
const setting_row *setting_of_option(char letter);

/// The row whose shell command is name (exact), or null.
const setting_row *setting_of_command(const char *name);

/// value kept within row's lower..upper.
int32_t setting_clamp(const setting_row &row, int64_t value);

/// 1 when value is one row accepts: one of its words' values, or within lower..upper.
int setting_accepts(const setting_row &row, int32_t value);

/// How a typed word is compared with row's words.
enum setting_match : int32_t {
    SETTING_MATCH_EXACT,  ///< the whole text, as written
    SETTING_MATCH_SHELL,  ///< the whole text, in any case where the word allows it
    SETTING_MATCH_ANSWER, ///< the dialogue's rule: by prefix or whole, as the row says
};

/// The first of row's words that text matches under rule, or null.
const setting_word *setting_word_matching(const setting_row &row, const char *text,
                                          setting_match rule);

/// The table's text for value: the shown text of its word, else row.other_text (null for
/// the byte order, whose value is first made 0 or 1 by is_little_endian).
const char *setting_value_text(const setting_row &row, int32_t value);

/// Writes row's listed words joined by separator into text (size bytes, cut to fit and
/// always terminated).
void setting_word_list(const setting_row &row, const char *separator, char *text, size_t size);

/// The number of rows table shows, and its index-th row (null past the end).
int32_t setting_table_rows(setting_table_id table);
const setting_row *setting_table_row(setting_table_id table, int32_t index);
