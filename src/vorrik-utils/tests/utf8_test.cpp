#include "vorrik_utils/utf8.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Utf8, AcceptsWellFormedTextAndRefusesMalformedSequences) {
    struct Case {
        std::string bytes;
        bool valid;
    };
    const Case cases[] = {
        {"", true},
        {"plain ascii", true},
        {"\xC3\xA9", true},                // U+00E9
        {"\xE2\x82\xAC", true},            // U+20AC
        {"\xF0\x9F\x98\x80", true},        // U+1F600
        {"\xF4\x8F\xBF\xBF", true},        // U+10FFFF, the last code point
        {"\xC0\xAF", false},               // overlong '/'
        {"\xE0\x80\xAF", false},           // overlong, three bytes
        {"\xF0\x80\x80\xAF", false},       // overlong, four bytes
        {"\xED\xA0\x80", false},           // surrogate U+D800
        {"\xF4\x90\x80\x80", false},       // above U+10FFFF
        {"\xF8\x88\x80\x80\x80", false},   // five-byte lead
        {"\x80", false},                   // lone continuation byte
        {"\xC3", false},                   // truncated at the end
        {"\xE2\x82", false},               // truncated at the end
        {"\xC3(", false},                  // bad continuation byte
        {std::string("a\0b", 3), true},    // NUL is a code point
    };
    for (const Case& c : cases) EXPECT_EQ(vorrik_utils::is_utf8(c.bytes), c.valid) << testing::PrintToString(c.bytes);
}

TEST(Utf8, AppendsEachLengthOfCodePoint) {
    std::string out;
    for (char32_t code : {U'A', U'\u00e9', U'\u20ac', U'\U0001F600', U'\U0010FFFF'}) vorrik_utils::append_utf8(out, code);
    EXPECT_EQ(out, "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF");
}

}  // namespace
