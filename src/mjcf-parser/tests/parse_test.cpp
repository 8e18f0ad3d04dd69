/*
 * Checks how MJCF text becomes a `Mujoco` value, through two entry points. `from_buf_async` runs
 * the pre-pass first, which expands includes and labels start tags with their source line, while
 * `parse_extended_buf` takes text that is already in that form. Successful reads are judged by the
 * fields, the merged compiler settings and the list of ignored content. Failures are judged by
 * their exact text, so rewording a message in the parser breaks these tests. Included files come
 * from `MemoryFiles`, not from disk.
 */
#include "mjcf/de_wrap/de.hpp"
#include "mjcf/error.hpp"
#include "mjcf/parse.hpp"
#include "support/memory_files.hpp"
#include "support/read.hpp"

#include <vorrik_log/testing/log_capture.hpp>
#include <vorrik_utils/merge.hpp>

#include <gtest/gtest.h>

namespace mjcf {
namespace {

using testing::failure_of;
using testing::MemoryFiles;
using testing::success_of;

// Returns the message of a parse that has to fail. The check of the error kind is non-fatal, so
// the text is still returned and compared when the kind is wrong. If the document parses after
// all, the helper records a failure and returns an empty string, which then fails the caller's
// comparison too.
std::string parse_failure(std::string_view document, const MemoryFiles& files = {}) {
    try {
        from_buf_async(document, std::filesystem::path(testing::kRobot), files);
    } catch (const ParseError& error) {
        EXPECT_TRUE(error.is<ParseError::Xml>()) << error.what();
        return error.what();
    }
    ADD_FAILURE() << "parsed: " << document;
    return {};
}

TEST(Mujoco, EmptyRootHasEveryFieldEmpty) {
    const MemoryFiles files;
    const Mujoco model = from_buf_async("<mujoco/>", std::nullopt, files);
    EXPECT_FALSE(model.model);
    EXPECT_TRUE(model.compiler.empty());
    EXPECT_FALSE(model.merged_compiler());
}

TEST(Mujoco, CompilerSectionsMergeInDocumentOrder) {
    auto read = success_of<Mujoco>(
        "<mujoco model='arm'>\n<compiler meshdir='meshes' angle='radian' autolimits='false'/>\n"
        "<size/>\n<compiler angle='degree' eulerseq='zyx'/>\n</mujoco>");
    const Mujoco& model = read.model;
    EXPECT_EQ(model.model, "arm");
    ASSERT_EQ(model.compiler.size(), 2u);
    EXPECT_EQ(model.compiler[0].angle, Angle::Radian);
    const Compiler merged = *model.merged_compiler();
    EXPECT_EQ(merged.mesh_dir, "meshes");
    EXPECT_EQ(merged.angle, Angle::Degree);
    EXPECT_EQ(merged.euler_seq, (EulerSeq{{'z', 'y', 'x'}}));
    EXPECT_EQ(merged.auto_limits, false);
    EXPECT_EQ(merged.info, "at line: 4 in: /m/robot.xml");
    // The list is left as read, so the merge may be repeated.
    EXPECT_EQ(model.merged_compiler(), merged);
    // The root has no size section: it is listed, never a failure.
    ASSERT_EQ(read.ignored.size(), 1u);
    EXPECT_EQ(read.ignored[0].text(), "size at line: 3 in: /m/robot.xml");

    // Works on a copy, so the sections in `model` stay as read. With `Keep` the value already
    // present wins, so `angle` remains radian, while the unset `euler_seq` is still filled from
    // the other side.
    Compiler keep = model.compiler[0];
    vorrik_utils::merge::merge(keep, model.compiler[1], vorrik_utils::merge::MergeStrategy::Keep);
    EXPECT_EQ(keep.angle, Angle::Radian);
    EXPECT_EQ(keep.euler_seq, (EulerSeq{{'z', 'y', 'x'}}));
    // One side names `mesh_dir` and the other `asset_dir`, so neither directory is set twice, and
    // `NoConflict` is still expected to throw for this pair.
    Compiler strict = Compiler{.mesh_dir = "a"};
    EXPECT_THROW(vorrik_utils::merge::merge(strict, Compiler{.asset_dir = "b", .info = "x"},
                                            vorrik_utils::merge::MergeStrategy::NoConflict),
                 vorrik_utils::merge::MergeError);
}

TEST(Mujoco, ASingleQuotedDoubleQuoteSurvivesThePrePass) {
    const MemoryFiles files;
    // The pre-pass writes the tag again with double quotes around values. Without escaping the
    // inner ones, the value would end after `say ` and `foo` would turn into an attribute of its
    // own.
    const Mujoco model = from_buf_async("<mujoco model='say \"hi\" foo=\"x'/>", std::nullopt, files);
    EXPECT_EQ(model.model, "say \"hi\" foo=\"x");
}

TEST(Mujoco, UnknownRootContentIsListedButNotItsInfo) {
    auto read = success_of<Mujoco>("<mujoco foo='1' model='m'>\nhello\n<size njmax='10'/></mujoco>");
    std::vector<std::string> texts;
    for (const auto& entry : read.ignored) texts.push_back(entry.text());
    EXPECT_EQ(texts, (std::vector<std::string>{"@foo", "$text", "size at line: 3 in: /m/robot.xml"}));
}

TEST(Mujoco, KeywordsOfTheCompiler) {
    EXPECT_EQ(failure_of<Mujoco>("<mujoco><compiler angle='Degree'/></mujoco>"),
              "compiler@angle: unknown variant `Degree`, expected `radian` or `degree` at line: 1 in: /m/robot.xml");
    // One word for each way to be wrong: too short, too long, a foreign letter, a leading space
    // that is not trimmed, and empty.
    for (const char* word : {"xy", "xyzx", "xyw", " xyz", ""}) {
        EXPECT_EQ(failure_of<Mujoco>(std::string("<mujoco><compiler eulerseq='") + word + "'/></mujoco>"),
                  std::string("compiler@eulerseq: invalid euler sequence `") + word +
                      "`, expected three of `x`, `y`, `z`, `X`, `Y`, `Z` at line: 1 in: /m/robot.xml");
    }
    EXPECT_EQ(success_of<Mujoco>("<mujoco><compiler eulerseq='xyz'/></mujoco>").model.compiler.at(0).euler_seq,
              (EulerSeq{{'x', 'y', 'z'}}));
    // Case is significant and is kept letter by letter; it is not folded to one case for the whole
    // word.
    EXPECT_EQ(success_of<Mujoco>("<mujoco><compiler eulerseq='XyZ'/></mujoco>").model.compiler.at(0).euler_seq,
              (EulerSeq{{'X', 'y', 'Z'}}));
}

TEST(ParseEntry, OneMessageWithPathAndLocation) {
    MemoryFiles files;
    files.add("/m/parts/settings.xml", "<mujoco>\n\n<compiler\n autolimits='yes'/></mujoco>");
    EXPECT_EQ(parse_failure("<mujoco>\n<include file='parts/settings.xml'/></mujoco>", files),
              "compiler@autolimits: invalid type: string \"yes\", expected a boolean at line: 4 in: "
              "/m/parts/settings.xml");
    EXPECT_EQ(parse_failure("<mujoco model='&amp;'><compiler angle='x'/></mujoco>"),
              "compiler@angle: unknown variant `x`, expected `radian` or `degree` at line: 1 in: /m/robot.xml");
    // A pre-pass failure passes through unchanged.
    EXPECT_EQ(parse_failure("<mujoco><a></b></mujoco>"), "Start-end tags mismatch\n at line: 1");
}

TEST(ParseEntry, ReadsAnExpandedTextOnItsOwn) {
    // No loader and no path are passed here: the text has to be expanded already, and locations
    // exist just where it carries `__info`.
    EXPECT_EQ(parse_extended_buf("<mujoco model='a&lt;b'/>").model, "a<b");
    const struct {
        const char* document;
        const char* message;
    } cases[] = {
        {"", "No document element found at position 0"},
        {"<!DOCTYPE m><mujoco/>", "a document type declaration is not supported"},
        {"<mujoco model='1' model='2'/>",
         "error while parsing attribute: position 18: duplicated attribute, previous declaration at "
         "position 8"},
        {"<mujoco><compiler __info='at line: 9' angle='x'/></mujoco>",
         "compiler@angle: unknown variant `x`, expected `radian` or `degree` at line: 9"},
    };
    for (const auto& c : cases) {
        try {
            parse_extended_buf(c.document);
            ADD_FAILURE() << c.document;
        } catch (const ParseError& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
    }
}

TEST(ParseEntry, AnIgnoredIntegratorIsSaidToLeaveSemiImplicitEuler) {
    // The capture has to exist before the parses whose messages it collects.
    const vorrik_log::testing::LogCapture capture("mjcf_parser");
    parse_extended_buf("<mujoco><option integrator='RK4' timestep='0.002'/><size/></mujoco>");
    parse_extended_buf("<mujoco><size/></mujoco>");
    const std::vector<std::string> messages = capture.messages();
    // Each parse puts its ignored fields into a single message, so two parses give two messages,
    // however many fields they list.
    ASSERT_EQ(messages.size(), 2u);
    // `timestep` is read and therefore not listed. The closing paragraph on the integrator appears
    // because `option@integrator` was ignored; the second message, with `size` alone, goes without
    // it.
    EXPECT_EQ(messages[0],
              "These fields are not support yet, will be ignored:\noption@integrator\nsize\nintegrator: the model steps "
              "with the semi-implicit Euler integrator whatever the file names, so the trajectories of an RK4 or "
              "implicit integrator differ from its own");
    EXPECT_EQ(messages[1], "These fields are not support yet, will be ignored:\nsize");
}

TEST(ParseEntry, BoundsTheReadersNesting) {
    std::string deep = "<mujoco>";
    for (int i = 0; i < 100000; ++i) deep += "<a __info='at line: " + std::to_string(i + 2) + "'>";
    for (int i = 0; i < 100000; ++i) deep += "</a>";
    deep += "</mujoco>";
    try {
        parse_extended_buf(deep);
        ADD_FAILURE();
    } catch (const ParseError& error) {
        EXPECT_STREQ(error.what(), "a: elements nested deeper than 1000 levels at line: 1001");
    }
}

}  // namespace
}  // namespace mjcf
