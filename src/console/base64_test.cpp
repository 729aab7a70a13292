#include "console/base64.h"

#include <string>

#include <gtest/gtest.h>

namespace {

std::string base64(const std::string &bytes) {
    std::string out;
    append_base64(out, bytes.data(), bytes.size());
    return out;
}

// The test vectors of RFC 4648, section 10, then the bytes that use the last characters
// of the alphabet and a zero byte.
TEST(Base64, EncodesTheStandardVectors) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {"\xff\xfe.it", "//4uaXQ="},
        {std::string("\0\xfb\xef", 3), "APvv"},
    };
    for (const auto &[bytes, expected] : cases)
        EXPECT_EQ(base64(bytes), expected) << expected;
}

TEST(Base64, AppendsToWhatIsThere) {
    std::string out = "name:";
    append_base64(out, "caf\xe9", 4);
    EXPECT_EQ(out, "name:Y2Fm6Q==");
}

} // namespace
