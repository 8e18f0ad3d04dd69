/*
 * Checks the pre-pass, which turns MJCF text into text again, with includes replaced by their
 * content and an `__info` attribute on start tags telling line and file. Later stages take their
 * error locations from that attribute, so the tests compare the output character by character. The
 * refusals follow: include cycles, bad paths, malformed tags, document type declarations, unknown
 * entities, and the limits on depth and on the number of files. The last test covers
 * `get_mjcf_file_path`, which reads the path back out of a location.
 */
#include "mjcf/error.hpp"
#include "mjcf/pre_parse.hpp"
#include "support/memory_files.hpp"

#include <gtest/gtest.h>

#include <string>

namespace mjcf::pre_parse {
namespace {

using testing::MemoryFiles;

// The default path makes `/m` the directory from which relative includes start. `std::nullopt`
// stands for a document without a source file.
std::string expand(std::string_view document, const MemoryFiles& files = {},
                   std::optional<std::filesystem::path> path = std::filesystem::path("/m/robot.xml")) {
    return extend_include_and_info(document, path, files);
}

// Returns the text of whatever `ParseError` is thrown and does not look at its kind. An expansion
// that succeeds is recorded as a failure and yields an empty string.
std::string failure(std::string_view document, const MemoryFiles& files = {},
                    std::optional<std::filesystem::path> path = std::filesystem::path("/m/robot.xml")) {
    try {
        expand(document, files, path);
    } catch (const ParseError& error) {
        return error.what();
    }
    ADD_FAILURE() << "expanded: " << document;
    return {};
}

TEST(PrePass, TagsEachStartTagWithTheLineOfItsEnd) {
    EXPECT_EQ(expand("<mujoco>\n<a/>\n<geom\n type='box'\n size=\"1 2 3\"/></mujoco>"),
              "<mujoco __info=\"at line: 1 in: /m/robot.xml\">\n<a __info=\"at line: 2 in: /m/robot.xml\"/>\n"
              "<geom __info=\"at line: 5 in: /m/robot.xml\" type=\"box\" size=\"1 2 3\"/></mujoco>");
    // Without a path only the line; carriage returns alone start no line.
    EXPECT_EQ(expand("<a>\r<b/>\r</a>", {}, std::nullopt), "<a __info=\"at line: 1\">\r<b __info=\"at line: 1\"/>\r</a>");
}

TEST(PrePass, CopiesValuesAsWrittenAndQuotesTheRebuiltTag) {
    // References stay as written; a double quote in a single-quoted value
    // cannot end the rebuilt value.
    EXPECT_EQ(expand("<a x='&amp;&#49;' y='say \"hi\" z=\"1' w=\"it's\">a &lt; b</a>", {}, std::nullopt),
              "<a __info=\"at line: 1\" x=\"&amp;&#49;\" y=\"say &quot;hi&quot; z=&quot;1\" w=\"it's\">a &lt; b</a>");
    // The path goes into a double-quoted attribute, so `&` and `"` in a file name have to be
    // escaped there.
    EXPECT_EQ(expand("<a/>", {}, std::filesystem::path("/m/a&b\".xml")),
              "<a __info=\"at line: 1 in: /m/a&amp;b&quot;.xml\"/>");
    // Declaration, comment, CDATA and processing instruction are copied unchanged. The `<x>`
    // inside CDATA is text, not a tag, and gets no label.
    EXPECT_EQ(expand("<?xml version=\"1.0\"?><!-- c --><a><![CDATA[<x>]]><?pi data?></a>", {}, std::nullopt),
              "<?xml version=\"1.0\"?><!-- c --><a __info=\"at line: 1\"><![CDATA[<x>]]><?pi data?></a>");
}

TEST(PrePass, IncludesStandInPlaceOfTheIncludeElement) {
    MemoryFiles files;
    // A `mujoco` root of an included file is dropped and its children take its place, along with
    // the comment before it. The XML declaration and the white space outside the root are left
    // out.
    files.add("/m/parts/arm.xml", "<?xml version=\"1.0\"?>\n<!-- arm -->\n<mujoco>\n<body/>\n<include file='../hand.xml'/></mujoco>");
    // `../hand.xml` is named from `/m/parts/arm.xml` and resolves against that file's directory,
    // not against the one of the top document.
    files.add("/m/hand.xml", "<mujoco><site/></mujoco>");
    // A root with another name is kept as an element and labelled like the rest.
    files.add("/abs/leg.xml", "<other>\n<geom/></other>");
    // Paths are shortened before they are looked up and printed: `/abs/x/../leg.xml` is found and
    // labelled as `/abs/leg.xml`. Children written inside the include element, here `<b/>`, follow
    // the included content.
    EXPECT_EQ(expand("<mujoco>\n<include file='parts/./arm.xml'/>\n<a/>\n"
                     "<include file=\"/abs/x/../leg.xml\">\n<b/></include></mujoco>",
                     files),
              "<mujoco __info=\"at line: 1 in: /m/robot.xml\">\n<!-- arm -->\n<body __info=\"at line: 4 in: "
              "/m/parts/arm.xml\"/>\n<site __info=\"at line: 1 in: /m/hand.xml\"/>\n<a __info=\"at line: 3 in: "
              "/m/robot.xml\"/>\n<other __info=\"at line: 1 in: /abs/leg.xml\">\n<geom __info=\"at line: 2 in: "
              "/abs/leg.xml\"/></other>\n<b __info=\"at line: 5 in: /m/robot.xml\"/></mujoco>");
    // Two sibling includes of one file: the first has left the guard.
    EXPECT_EQ(expand("<mujoco><include file='hand.xml'/><include file='hand.xml'/></mujoco>", files),
              "<mujoco __info=\"at line: 1 in: /m/robot.xml\"><site __info=\"at line: 1 in: /m/hand.xml\"/>"
              "<site __info=\"at line: 1 in: /m/hand.xml\"/></mujoco>");
}

TEST(PrePass, RefusesBadIncludes) {
    MemoryFiles files;
    files.add("/m/robot.xml", "<mujoco><include file='robot.xml'/></mujoco>");
    files.add("/m/a.xml", "<mujoco><include file='b.xml'/></mujoco>");
    files.add("/m/b.xml", "<mujoco>\n<include file='a.xml'/></mujoco>");
    files.add("/m/bad.xml", "<mujoco><a></b></mujoco>");
    // A cycle is printed from the first occurrence of the repeated file. With `top`, `a`, `b`, `a`
    // the chain therefore starts at `a.xml` and omits `top.xml`. In the first case the document's
    // own path counts as already open, so including itself is a cycle at once.
    const struct {
        const char* document;
        std::optional<std::filesystem::path> path;
        const char* message;
    } cases[] = {
        {"<mujoco><include file='robot.xml'/></mujoco>", "/m/robot.xml",
         "Cycle include detected:\n/m/robot.xml\n -> /m/robot.xml"},
        {"<mujoco><include file='a.xml'/></mujoco>", "/m/top.xml",
         "Cycle include detected:\n/m/a.xml\n -> /m/b.xml\n -> /m/a.xml"},
        {"<mujoco>\n\n<include/></mujoco>", "/m/top.xml", "include element must have `file` attribute at line: 3"},
        {"<mujoco><include file='a.xml'/></mujoco>", std::nullopt,
         "Invalid path `a.xml`: relative include cannot be resolved without a source file path"},
        {"<mujoco><include file='\xff.xml'/></mujoco>", "/m/top.xml", "Invalid UTF-8"},
        {"<mujoco><include file='none.xml'/></mujoco>", "/m/top.xml",
         "I/O error: read_to_buf failed: /m/none.xml: No such file or directory (os error 2)"},
        {"<mujoco>\n<include file='bad.xml'/></mujoco>", "/m/top.xml", "Start-end tags mismatch\n at line: 1"},
        {"<mujoco>\n<a>\n</b></mujoco>", "/m/top.xml", "Start-end tags mismatch\n at line: 3"},
        {"<mujoco>\n<a\n y='1' x='1' y='2' x='3'/></mujoco>", "/m/top.xml",
         "error while parsing attribute: position 25: duplicated attribute, previous declaration at position 13\n at "
         "line: 3"},
        {"<mujoco>\n<a\n x='1' y='2' x='3'/></mujoco>", "/m/top.xml",
         "error while parsing attribute: position 25: duplicated attribute, previous declaration at position 13\n at "
         "line: 3"},
    };
    // Both repeated-attribute cases report 25 and 13, which are offsets into the whole document.
    // The first repetition met is the one reported: in `y x y x` that is the second `y`, before
    // the second `x`.
    for (const auto& c : cases) EXPECT_EQ(failure(c.document, files, c.path), c.message) << c.document;
    // `failure` returns just the text, so the error kind is checked in a separate call.
    try {
        expand("<mujoco><include file='robot.xml'/></mujoco>", files);
    } catch (const ParseError& error) {
        EXPECT_TRUE(error.is<ParseError::CycleInclude>());
    }
}

TEST(PrePass, RefusesDeclaredAndUnknownEntities) {
    const char* laughs =
        "<?xml version=\"1.0\"?>\n<!DOCTYPE lolz [\n <!ENTITY lol \"lol\">\n <!ENTITY lol2 "
        "\"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">\n]>\n<mujoco model=\"&lol2;\">&lol2;</mujoco>";
    EXPECT_EQ(failure(laughs),
              "a document type declaration is not supported: entities are never declared or read\n at line: 2");
    EXPECT_EQ(failure("<!DOCTYPE m SYSTEM \"file:///etc/passwd\"><mujoco>&xxe;</mujoco>"),
              "a document type declaration is not supported: entities are never declared or read\n at line: 1");
    EXPECT_EQ(failure("<mujoco>\n<a x='&ext;'/></mujoco>"), "unknown entity reference `&ext;`\n at line: 2");
    EXPECT_EQ(failure("<mujoco>\n\n&ext;</mujoco>"), "unknown entity reference `&ext;`\n at line: 1");
    // A numeric reference must name a character that XML allows. Zero is not one, so it is
    // reported like an unknown name.
    EXPECT_EQ(failure("<mujoco><a x='&#0;'/></mujoco>"), "unknown entity reference `&#0;`\n at line: 1");
    // A bare ampersand has no closing semicolon, so the message quotes the value from the
    // ampersand to its end.
    EXPECT_EQ(failure("<mujoco><a x='a & b'/></mujoco>"), "unknown entity reference `& b`\n at line: 1");
}

TEST(PrePass, BoundsNesting) {
    std::string deep;
    for (int i = 0; i < 100000; ++i) deep += "<a>";
    for (int i = 0; i < 100000; ++i) deep += "</a>";
    EXPECT_EQ(failure(deep), "elements nested deeper than 1000 levels at line: 1 in: /m/robot.xml");

    MemoryFiles files;
    // `f0` to `f63` are 64 nested files, so the refusal falls on the include of `f64`, written in
    // `f63.xml`. The chain never gets as far as `f100.xml`, which is not stored.
    for (int i = 0; i < 100; ++i)
        files.add("/m/f" + std::to_string(i) + ".xml", "<mujoco><include file='f" + std::to_string(i + 1) + ".xml'/></mujoco>");
    EXPECT_EQ(failure("<mujoco><include file='f0.xml'/></mujoco>", files),
              "includes nested deeper than 64 files at line: 1 in: /m/f63.xml");

    // Each file includes the next twice: a million files unless the load's file budget stops it.
    MemoryFiles fan;
    // The count doubles per step: one `g0`, two `g1`, up to 2^19 = 524288 of `g19`, together 2^20
    // - 1 files. The chain is 20 deep and has no cycle, so neither the depth limit of 64 nor the
    // cycle guard would stop it. The last file includes nothing.
    for (int i = 0; i < 20; ++i) {
        const std::string next = i + 1 < 20 ? "<include file='g" + std::to_string(i + 1) + ".xml'/>" : "";
        fan.add("/m/g" + std::to_string(i) + ".xml", "<mujoco>" + next + next + "</mujoco>");
    }
    EXPECT_EQ(failure("<mujoco><include file='g0.xml'/></mujoco>", fan),
              "one load reads more than 4096 included files; stopped at `/m/g19.xml` at line: 1 in: /m/g18.xml");
}

TEST(PrePass, FilePathOfALocation) {
    // The path is what follows `in:`, with surrounding white space removed.
    EXPECT_EQ(get_mjcf_file_path("at line: 3 in: /a/b.xml"), std::filesystem::path("/a/b.xml"));
    EXPECT_EQ(get_mjcf_file_path("at line: 3 in:  /a/b.xml \n"), std::filesystem::path("/a/b.xml"));
    EXPECT_EQ(get_mjcf_file_path("at line: 3"), std::nullopt);
    // A location with `in:` and nothing after it gives an empty path, which is distinct from no
    // path at all.
    EXPECT_EQ(get_mjcf_file_path("at line: 3 in:   "), std::filesystem::path());
}

}  // namespace
}  // namespace mjcf::pre_parse
