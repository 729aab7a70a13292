#include "settings/advanced_dialogue.h"

#include <cstdio>

#include "console/console_question.h"
#include "console/program_exit.h"
#include "console/text.h"
#include "settings/setting_table.h"
#include "settings/settings.h"

namespace {

// Writes the prompt and reads one answer line; null when memory ran out (reported: the
// dialogue goes on with its next question).
owned_text ask(const char *question) {
    owned_text answer = ask_answer(question);
    if (answer == nullptr)
        report_out_of_memory();
    return answer;
}

// Asks until an answer matches one of row's words (untrimmed). An empty answer, which is
// also what the end of input gives, or a failed read keeps field, so this cannot loop
// forever.
void ask_word(const setting_row &row, int32_t &field) {
    for (;;) {
        owned_text answer = ask(row.question);
        if (answer == nullptr || answer.get()[0] == '\0')
            return;
        if (const setting_word *word =
                setting_word_matching(row, answer.get(), SETTING_MATCH_ANSWER)) {
            field = word->value;
            return;
        }
    }
}

} // namespace

void ask_number(const char *question, int32_t lower, int32_t upper, int32_t &field) {
    for (;;) {
        owned_text answer = ask(question);
        if (answer == nullptr)
            return;
        trim_right(answer.get());
        // The end of input gives empty lines, so it ends the question here.
        if (answer.get()[0] == '\0')
            return;
        int32_t number = text_to_int(answer.get());
        if (number >= lower && number <= upper) {
            field = number;
            return;
        }
    }
}

void advanced_dialogue() {
    for (const setting_row *row = setting_table; row->field != nullptr; ++row) {
        if (row->question == nullptr)
            continue;
        if (row->words != nullptr)
            ask_word(*row, settings.*row->field);
        else
            ask_number(row->question, row->lower, row->upper, settings.*row->field);
    }
}
