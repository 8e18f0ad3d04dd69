/*
 * Checks how segment paths, read errors and ignored entries turn into text, and which ignored
 * entries are kept. Small builders make one segment each, so a case reads like the route from the
 * root to an attribute. The track cases feed paths in reading order and then read back what was
 * kept; the display cases turn such a list into text grouped by file.
 */
#include "mjcf/de_wrap/track.hpp"

#include <gtest/gtest.h>

namespace mjcf::de_wrap {
namespace {

Segment key(std::string text) { return {Segment::Kind::Key, std::move(text), 0}; }
Segment index(std::uint64_t i) { return {Segment::Kind::Index, {}, i}; }
Segment variant(std::string text) { return {Segment::Kind::Variant, std::move(text), 0}; }
Segment opaque() { return {}; }

TEST(PathText, ShowsTheInnermostElementAndAttribute) {
    // Indices and "$value" drop out when a named element is present: body, $value, [0], variant
    // geom, @size gives "geom@size". With two attributes in a row the last one counts, an empty
    // element name leaves just "@x", and a path of indices alone shows the last, "[3]".
    const struct {
        std::vector<Segment> segments;
        const char* text;
    } cases[] = {
        {{}, "."},
        {{opaque()}, "?"},
        {{key("worldbody"), key("body"), index(0), key("geom"), index(2), key("@size")}, "geom@size"},
        {{key("@model")}, "@model"},
        {{key("geom"), key("@size"), index(1)}, "geom@size"},
        {{key("body"), key("$value"), index(0), variant("geom"), key("@size")}, "geom@size"},
        {{key("body"), variant("geom")}, "geom"},
        {{index(0), index(3)}, "[3]"},
        {{key("a"), key("@x"), key("@y")}, "a@y"},
        {{key(""), key("@x")}, "@x"},
    };
    for (const auto& c : cases) EXPECT_EQ(Path{c.segments}.text(), c.text);
}

TEST(ErrorText, PathMessageAndLocation) {
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ((Error{Path{{key("geom"), key("@size")}}, "at line: 12 in: /m/robot.xml", "bad"}).text(),
              "geom@size: bad at line: 12 in: /m/robot.xml");
    EXPECT_EQ((Error{Path{}, "at line: 3", "end of input"}).text(), "end of input at line: 3");
    // A path made only of opaque segments adds no prefix, although a single opaque segment on its
    // own prints as "?".
    EXPECT_EQ((Error{Path{{opaque(), opaque()}}, std::nullopt, "x"}).text(), "x");
    EXPECT_EQ((Error{Path{{key("@model")}}, std::nullopt, "x"}).text(), "@model: x");
}

TEST(Track, KeepsTheFirstFailurePath) {
    Track track;
    track.record_failure(Path{{key("geom"), key("@size")}});
    // The later, outer path must not replace the more precise one recorded first.
    track.record_failure(Path{{key("body")}});
    EXPECT_EQ(track.error_path->text(), "geom@size");
}

TEST(Track, ReadBackDropsAttributesOfIgnoredElements) {
    Track track;
    // "geom@foo" goes because "geom" is ignored as a whole, even though that entry comes later;
    // "site@bar" stays since no "site" entry exists. The "@__info" entry on "x" goes although "x"
    // itself is not ignored.
    for (const char* text : {"body", "geom@foo", "site@bar", "geom", "x@__info", "geom@__info"}) track.add_ignored(text);
    std::vector<std::string> texts;
    for (const Ignored& entry : std::move(track).ignored()) texts.push_back(entry.path_text);
    EXPECT_EQ(texts, (std::vector<std::string>{"body", "site@bar", "geom"}));
}

TEST(IgnoredDisplay, WorkedExample) {
    Track track;
    track.location = "at line: 3 in: /m/robot.xml";
    track.add_ignored("item@foo");
    track.location = "at line: 5 in: /m/robot.xml";
    track.add_ignored("baz@q");
    track.add_ignored("baz");
    track.add_ignored("bar");
    const auto ignored = std::move(track).ignored();
    EXPECT_EQ(IgnoredDisplay{ignored}.text(),
              "In file: /m/robot.xml :\n"
              "  item@foo at line: 3\n"
              "  bar at line: 5\n"
              "  baz at line: 5");
}

TEST(IgnoredDisplay, UngroupedFirstThenFilesInPathOrder) {
    const std::vector<Ignored> entries = {
        {"x", "at line: 9 in: /m/b.xml"},
        {"@foo", std::nullopt},
        {"zz", "at line: 3 in: /m/b.xml"},
        {"geom@foo", "at line: 7"},
        {"z", "at line: 3 in: /m/b.xml"},
        {"w", "at line: 0 in: /m/a.xml"},
        {"v", "at line: 12abc in: a.xml"},
        {"u", "at line:   12 in:  /m/a.xml "},
        {"t", "at line: +2 in: /m/a.xml"},
        {"s", "at line: 2 in:  "},
    };
    EXPECT_EQ(IgnoredDisplay{entries}.text(),
              "@foo\n"
              "geom@foo at line: 7\n"
              "w at line: 0 in: /m/a.xml\n"
              "v at line: 12abc in: a.xml\n"
              "s at line: 2 in:  \n"
              "In file: /m/a.xml :\n"
              "  t at line: 2\n"
              "  u at line: 12\n"
              "In file: /m/b.xml :\n"
              "  z at line: 3\n"
              "  zz at line: 3\n"
              "  x at line: 9");
    EXPECT_EQ(IgnoredDisplay{}.text(), "");
}

}  // namespace
}  // namespace mjcf::de_wrap
