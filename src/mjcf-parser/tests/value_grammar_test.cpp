/*
 * Fixes which texts count as numbers, booleans and lists, and the exact wording of the failures.
 * Single values are parsed from the whole text with no trimming, while lists are first split at
 * white space and each item is then parsed alone. A bad list item throws a ParseError that names
 * it, and the last test covers how the error's cases render.
 */
#include "mjcf/error.hpp"
#include "mjcf/utils.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace mjcf::utils {
namespace {

TEST(ValueGrammar, UnsignedTakesPlusAndLeadingZerosOnly) {
    EXPECT_EQ(parse_unsigned<std::uint8_t>("+7"), 7);
    EXPECT_EQ(parse_unsigned<std::uint8_t>("007"), 7);
    EXPECT_EQ(parse_unsigned<std::uint8_t>("255"), 255);
    EXPECT_EQ(parse_unsigned<std::uint32_t>("4294967295"), 4294967295u);
    EXPECT_EQ(parse_unsigned<std::uint64_t>("18446744073709551615"), std::numeric_limits<std::uint64_t>::max());
    // All of these are tried as 8-bit values: "256" fails on range alone, and "-0" fails on its
    // sign although zero would fit.
    for (const char* refused : {"256", "-1", "-0", "1.0", "0x1", "1e2", "", "+", "-", "1 2"})
        EXPECT_FALSE(parse_unsigned<std::uint8_t>(refused)) << refused;
    // One past the 32-bit maximum is refused rather than wrapped to 0.
    EXPECT_FALSE(parse_unsigned<std::uint32_t>("4294967296"));
}

TEST(ValueGrammar, FloatsFollowTheDecimalGrammar) {
    // Each spelling must give the very same double as the literal, so the comparison is exact,
    // without a tolerance.
    for (const char* text : {"0.002", ".002", "2e-3", "2E-3", "+0.002", "2.e-3"})
        EXPECT_EQ(parse_f64(text), 0.002) << text;
    // Too large a magnitude is no failure: it becomes infinity with its sign kept, and too small a
    // one becomes zero.
    EXPECT_EQ(parse_f64("1e400"), std::numeric_limits<double>::infinity());
    EXPECT_EQ(parse_f64("-1e400"), -std::numeric_limits<double>::infinity());
    EXPECT_EQ(parse_f64("1e-400"), 0.0);
    // The limit is that of the target type: 1e39 fits a double but exceeds the largest float,
    // about 3.4e38.
    EXPECT_EQ(parse_f32("1e39"), std::numeric_limits<float>::infinity());
    EXPECT_EQ(parse_f32("1e-50"), 0.0f);
    EXPECT_EQ(parse_f32("0.1"), 0.1f);  // rounded once, to the nearest float
    EXPECT_EQ(parse_f32("-InFiNiTy"), -std::numeric_limits<float>::infinity());
    EXPECT_EQ(parse_f32("INF"), std::numeric_limits<float>::infinity());
    // NaN compares unequal even to itself, so an equality check could not pass here.
    EXPECT_TRUE(std::isnan(*parse_f32("NaN")));
    EXPECT_TRUE(std::isnan(*parse_f64("-nan")));
    // A valid start is not enough, as "1.0f" and "infinite" show. Hex, "nan(1)" and leading space,
    // which the C function strtod takes, are refused too.
    for (const char* refused : {"0,002", "1e", ".", "0x10", "nan(1)", "", "+", "1e+", "e5", "1.0f", " 1", "infinite", "--1"})
        EXPECT_FALSE(parse_f64(refused)) << refused;
}

// Case and surrounding space count, unlike the float words, where "INF" and "NaN" are read in any
// case.
TEST(ValueGrammar, BooleansAreFourExactWords) {
    EXPECT_EQ(parse_bool("true"), true);
    EXPECT_EQ(parse_bool("1"), true);
    EXPECT_EQ(parse_bool("false"), false);
    EXPECT_EQ(parse_bool("0"), false);
    for (const char* refused : {"True", "TRUE", "yes", "on", "", " true"}) EXPECT_FALSE(parse_bool(refused)) << refused;
}

// The number of allowed words picks the form: one stands alone, two are joined by "or", and three
// become a comma list after "one of". An empty input still shows its pair of backquotes.
TEST(ValueGrammar, ExpectedWordsHaveThreeForms) {
    const std::string_view one[] = {"a"};
    const std::string_view two[] = {"radian", "degree"};
    const std::string_view three[] = {"false", "true", "auto"};
    EXPECT_EQ(unknown_variant("b", one), "unknown variant `b`, expected `a`");
    EXPECT_EQ(unknown_variant("deg", two), "unknown variant `deg`, expected `radian` or `degree`");
    EXPECT_EQ(unknown_variant("", three), "unknown variant ``, expected one of `false`, `true`, `auto`");
}

TEST(ParseVec, SplitsAtAnyUnicodeWhiteSpace) {
    EXPECT_EQ(parse_vec<float>("1 2\t3\n4\u00a05\u30006"), (std::vector<float>{1, 2, 3, 4, 5, 6}));
    EXPECT_TRUE(parse_vec<float>("").empty());
    EXPECT_TRUE(parse_vec<float>(" \n ").empty());
    // Leading, trailing and doubled spaces produce no empty items, which would otherwise be
    // refused as numbers.
    EXPECT_EQ(parse_vec<std::uint32_t>(" +1  4294967295 "), (std::vector<std::uint32_t>{1, 4294967295u}));
}

// The message quotes the failing item, not the whole text: "1 x 3" reports "x". For integers it
// also tells a bad digit from a value out of range.
TEST(ParseVec, NamesTheFirstBadItem) {
    const struct {
        const char* text;
        bool integer;
        const char* message;
    } cases[] = {
        {"1 x 3", false, "faild to parse vec from:x invalid float literal"},
        {"1 -2", true, "faild to parse vec from:-2 invalid digit found in string"},
        {"4294967296", true, "faild to parse vec from:4294967296 number too large to fit in target type"},
    };
    for (const auto& c : cases) {
        try {
            if (c.integer) parse_vec<std::uint32_t>(c.text);
            else parse_vec<float>(c.text);
            // Reached only when the parse returned; it records the failure without throwing, so
            // the remaining cases still run.
            ADD_FAILURE() << c.text;
        } catch (const ParseError& error) {
            EXPECT_TRUE(error.is<ParseError::InvalidModel>());
            EXPECT_STREQ(error.what(), c.message);
        }
    }
}

// Some cases add wording around their fields, while the model, XML and other cases print their
// text bare. The I/O case shows the message and path but not the numeric code 2.
TEST(ParseError, RendersEachCase) {
    const struct {
        ParseError error;
        const char* text;
    } cases[] = {
        {ParseError(ParseError::Deserialize{"x"}), "Deserialize XML error: x"},
        {ParseError(ParseError::ParseArray{}), "Parse array failed"},
        {ParseError(ParseError::ParseFromString{}), "Parse from string failed"},
        {ParseError(ParseError::MissingAttribute{"name"}), "Missing Attribute: `name`"},
        {ParseError(ParseError::InvalidParentTag{"joint", "body"}), "Invalid Parent Tag `joint` for `body`"},
        {ParseError(ParseError::MissingParentTag{}), "Missing Parent Tag"},
        {ParseError(ParseError::MultipleOrientation{}), "multiple orientation definition"},
        {ParseError::invalid_model("bad"), "bad"},
        {ParseError(ParseError::InvalidAttributeValue{"geom", "type", "x"}), "Invalid attribute value: `geom`.`type` = `x`"},
        {ParseError::xml("xml"), "xml"},
        {ParseError(ParseError::InvalidPath{"a/b.xml", "why"}), "Invalid path `a/b.xml`: why"},
        {ParseError(ParseError::CycleInclude{common_compiler::CycleIncludeErr("Cycle include detected:\na")}),
         "Cycle include detected:\na"},
        {ParseError(ParseError::Other{"other"}), "other"},
        {ParseError(ParseError::Io{vorrik_utils::path::PathError("/a.xml", std::error_code(2, std::generic_category()),
                                                                 "No such file", "read_to_buf failed")}),
         "I/O error: read_to_buf failed: /a.xml: No such file"},
    };
    // Compares characters; EXPECT_EQ on two C strings would compare their addresses.
    for (const auto& c : cases) EXPECT_STREQ(c.error.what(), c.text);
}

}  // namespace
}  // namespace mjcf::utils
