/*
 * Tests the three appenders of utf8_text: module text read as UTF-8 with stray bytes taken as
 * ISO-8859-1, the Latin-1 form of that same reading, and path text with stray bytes replaced by
 * U+FFFD. Table-driven cases pair input bytes with the expected output, each labelled by its what
 * text in failure messages. Loops over every two-byte input check that the UTF-8 result always
 * passes the JSON library's strict dump, and that going to Latin-1 through UTF-8 gives what going
 * directly does. Some tests seed the output string to check that appending keeps what is already
 * there.
 */
#include "console/utf8_text.h"

#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

// Starts from an empty string, so a case compares the whole converted result.
std::string as_utf8(const std::string &bytes) {
    std::string out;
    append_module_text_utf8(out, bytes.data(), bytes.size());
    return out;
}

std::string as_latin1(const std::string &bytes) {
    std::string out;
    append_module_text_latin1(out, bytes.data(), bytes.size());
    return out;
}

// bytes is the input and expected the full output; what names the case when it fails.
struct text_case {
    const char *what;
    std::string bytes;
    std::string expected;
};

TEST(ModuleTextUtf8, KeepsWellFormedUtf8AndTakesEveryOtherByteAsLatin1) {
    // In "caf\xe9" the byte E9 leads a three-byte form but only one byte remains, so it is taken
    // as U+00E9 and written as C3 A9 (0xC0 | 0xE9 >> 6, 0x80 | 0x29).
    const text_case cases[] = {
        {"ASCII and control bytes pass",
         "Tab\tESC\x1b"
         "DEL\x7f",
         "Tab\tESC\x1b"
         "DEL\x7f"},
        {"two-byte form", "caf\xc3\xa9", "caf\xc3\xa9"},
        {"three-byte form", "\xe2\x82\xac", "\xe2\x82\xac"},
        {"four-byte form, highest code point", "\xf4\x8f\xbf\xbf", "\xf4\x8f\xbf\xbf"},
        {"lone Latin-1 letter", "caf\xe9", "caf\xc3\xa9"},
        {"Latin-1 bytes at both ends of the upper half", "\x80\xff", "\xc2\x80\xc3\xbf"},
        {"lone continuation byte", "\xa9", "\xc2\xa9"},
        {"overlong two-byte form", "\xc0\xaf", "\xc3\x80\xc2\xaf"},
        {"overlong three-byte form", "\xe0\x80\xaf", "\xc3\xa0\xc2\x80\xc2\xaf"},
        {"overlong four-byte form", "\xf0\x80\x80\xaf", "\xc3\xb0\xc2\x80\xc2\x80\xc2\xaf"},
        {"surrogate", "\xed\xa0\x80", "\xc3\xad\xc2\xa0\xc2\x80"},
        {"above U+10FFFF", "\xf4\x90\x80\x80", "\xc3\xb4\xc2\x90\xc2\x80\xc2\x80"},
        {"sequence cut by the end", "ab\xe2\x82", "ab\xc3\xa2\xc2\x82"},
        {"sequence cut by an ASCII byte",
         "\xc3"
         "A",
         "\xc3\x83"
         "A"},
        {"valid form after a stray byte", "\xe9\xc3\xa9", "\xc3\xa9\xc3\xa9"},
    };
    for (const text_case &c : cases)
        EXPECT_EQ(as_utf8(c.bytes), c.expected) << c.what;
}

TEST(ModuleTextUtf8, AppendsToWhatIsThere) {
    std::string out = "x";
    append_module_text_utf8(out, "\xe9", 1);
    EXPECT_EQ(out, "x\xc3\xa9");
}

// Every pair of bytes gives text the JSON library takes as it is (its strict dump throws
// on anything that is not valid UTF-8).
TEST(ModuleTextUtf8, EveryPairOfBytesGivesValidJson) {
    // Both bytes run from 1 to 255: 65025 inputs.
    for (int first = 1; first < 256; ++first) {
        for (int second = 1; second < 256; ++second) {
            // Built from two chars rather than a C string, so the length is always 2 whatever the
            // bytes are.
            std::string bytes = {static_cast<char>(first), static_cast<char>(second)};
            nlohmann::json text = as_utf8(bytes);
            EXPECT_NO_THROW(text.dump()) << first << " " << second;
        }
    }
}

TEST(ModuleTextLatin1, ReadsCharactersAsTheUtf8RuleDoesAndStoresEachInOneByte) {
    // An overlong lead such as C0 gets no sequence length, so each of its bytes stays its own
    // Latin-1 character rather than becoming '?'.
    const text_case cases[] = {
        {"ASCII and control bytes pass", "Tab\tLF\n", "Tab\tLF\n"},
        {"UTF-8 letters of Latin-1", "Caf\xc3\xa9 No\xc3\xabl", "Caf\xe9 No\xebl"},
        {"Latin-1 letters stay", "Caf\xe9 No\xebl", "Caf\xe9 No\xebl"},
        {"both ends of the upper half in UTF-8", "\xc2\x80\xc3\xbf", "\x80\xff"},
        {"first character past Latin-1", "\xc4\x80", "?"},
        {"three- and four-byte forms", "\xe2\x82\xac\xf0\x9f\x8e\xb5.", "??."},
        {"overlong form is two Latin-1 bytes", "\xc0\xaf", "\xc0\xaf"},
        {"sequence cut by the end", "ab\xe2\x82", "ab\xe2\x82"},
    };
    for (const text_case &c : cases)
        EXPECT_EQ(as_latin1(c.bytes), c.expected) << c.what;
}

// The UTF-8 rule and this one read the same characters: the UTF-8 form of any text says
// in Latin-1 what the text itself does.
TEST(ModuleTextLatin1, AgreesWithTheUtf8RuleOnEveryPairOfBytes) {
    for (int first = 1; first < 256; ++first) {
        for (int second = 1; second < 256; ++second) {
            std::string bytes = {static_cast<char>(first), static_cast<char>(second)};
            // For E9 41 both ways give E9 41: the cut three-byte lead becomes C3 A9 in UTF-8,
            // which reads back as E9; for C4 80 both give '?'.
            EXPECT_EQ(as_latin1(as_utf8(bytes)), as_latin1(bytes)) << first << " " << second;
        }
    }
}

// Paths are not module texts: a byte outside a valid sequence is no Latin-1 letter but
// U+FFFD, so two different names never read alike by accident of encoding.
TEST(Utf8ReplacingInvalid, KeepsValidSequencesAndReplacesEveryOtherByte) {
    struct replace_case {
        const char *what;
        std::string bytes;
        std::string expected;
        // Counts bytes, not runs: FF FE counts 2.
        size_t replaced;
    } cases[] = {
        {"valid UTF-8 as it is", "caf\xc3\xa9/\xf0\x9f\x8e\xb5.it",
         "caf\xc3\xa9/\xf0\x9f\x8e\xb5.it", 0},
        {"a Latin-1 byte", "caf\xe9.mod", "caf\xef\xbf\xbd.mod", 1},
        {"each byte of a bad run", "\xff\xfe.it", "\xef\xbf\xbd\xef\xbf\xbd.it", 2},
        {"overlong form", "\xc0\xaf", "\xef\xbf\xbd\xef\xbf\xbd", 2},
        {"surrogate", "\xed\xa0\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd", 3},
        {"sequence cut by the end", "a\xe2\x82", "a\xef\xbf\xbd\xef\xbf\xbd", 2},
        {"the replacement character itself is valid", "\xef\xbf\xbd", "\xef\xbf\xbd", 0},
        {"empty", "", "", 0},
    };
    for (const replace_case &c : cases) {
        // The seeded "x" checks that nothing before the appended text is touched, and that empty
        // input adds nothing.
        std::string out = "x";
        EXPECT_EQ(append_utf8_replacing_invalid(out, c.bytes.data(), c.bytes.size()), c.replaced)
            << c.what;
        EXPECT_EQ(out, "x" + c.expected) << c.what;
    }
}

} // namespace
