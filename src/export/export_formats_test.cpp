#include "export/export_formats.h"

#include <cctype>
#include <set>
#include <string>

#include <gtest/gtest.h>

namespace {

// Every row is offered by the menu under its own letter, and every row but the 32-bit
// AIFF one (a menu entry only) by the command line: its -f name or an extension finds it,
// and the batch job finds it again from the kind and depth the command line keeps.
TEST(ExportFormatsTest, EveryRowIsReachable) {
    std::set<char> letters;
    std::set<std::string> names;
    std::set<std::string> extensions;
    char expected_letter = 'a';
    int rows = 0;
    for (const export_format *row = export_formats(); row->kind != EXPORT_UNKNOWN; ++row) {
        SCOPED_TRACE(row->menu_text);
        ++rows;
        EXPECT_EQ(row->letter, expected_letter++) << "menu letters run a, b, c...";
        EXPECT_EQ(export_format_of_letter(row->letter), row);
        EXPECT_NE(row->write, nullptr);
        EXPECT_TRUE(letters.insert(row->letter).second);
        bool named = row->name != nullptr;
        if (named) {
            EXPECT_TRUE(names.insert(row->name).second) << row->name;
            EXPECT_EQ(export_format_named(row->name), row);
        }
        for (const char *extension : row->extensions) {
            if (extension == nullptr)
                continue;
            EXPECT_TRUE(extensions.insert(extension).second) << extension;
            EXPECT_EQ(export_format_of_extension(extension), row);
            std::string upper(extension);
            for (char &c : upper)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            EXPECT_EQ(export_format_of_extension(upper.c_str()), row) << upper;
        }
        EXPECT_EQ(export_format_for(row->kind, row->bits), row);
        if (row->kind == EXPORT_AIFF)
            EXPECT_EQ(export_format_of_kind(row->kind), nullptr);
        else
            EXPECT_EQ(export_format_of_kind(row->kind), row);
        if (row->sf_format != 0) {
            EXPECT_EQ(row->menu_group, MENU_COMPRESSED);
            EXPECT_NE(row->label, nullptr);
            EXPECT_TRUE(row->decoder_bits == 16 || row->decoder_bits == 32);
        }
        EXPECT_TRUE(named || (row->kind == EXPORT_AIFF && row->bits == 32))
            << "only the 32-bit AIFF is the menu's alone";
    }
    EXPECT_EQ(rows, 13);
    EXPECT_EQ(export_format_named("aiff"), nullptr);
    EXPECT_EQ(export_format_named("WAV"), nullptr);
    EXPECT_EQ(export_format_of_extension(".mp2"), nullptr);
    EXPECT_EQ(export_format_of_letter('n'), nullptr);
    EXPECT_EQ(export_format_for(EXPORT_AIFF, 8), nullptr);
}

} // namespace
