/*
 * Feeds small inline documents to the parser and checks how the keyframe, custom and extension
 * sections are read, reported on and merged. The table test turns a load into one string through
 * outcome and compares it with the expected message. The other tests take the parsed model
 * together with its list of ignored entries, so they pin both what was kept and what was passed
 * over. The custom and extension tests then merge a copy of the first section with the second
 * under three strategies and expect the same result from each.
 */
#include "mjcf/error.hpp"
#include "mjcf/parse.hpp"
#include "support/load.hpp"

#include <vorrik_utils/merge.hpp>

#include <gtest/gtest.h>

#include <string>

namespace mjcf {
namespace {

using testing::success_of;
using vorrik_utils::merge::MergeStrategy;

using testing::located;
using testing::outcome;

// Flattens the entries to their printed form, so one comparison covers the wording, the locations,
// the number of entries and their order.
std::vector<std::string> ignored_texts(const std::vector<de_wrap::Ignored>& ignored) {
    std::vector<std::string> texts;
    for (const auto& entry : ignored) texts.push_back(entry.text());
    return texts;
}

// Attribute names match by exact case, so Key='k' still leaves `@key` missing. A required
// attribute has to be present but may be empty, which is why the last row, with empty plugin,
// name, key and value, loads. Of the three keys in one row, the two without attributes pass and
// the third fails on its time.
TEST(Sections, MissingDuplicateAndValueCases) {
    struct Row {
        std::string document;
        std::string expected;
    };
    // LOC marks where a row expects a location, and located() is applied to the text before the
    // comparison. The first two rows differ by one unknown child: the extension without children
    // expects no location, the one holding foo does.
    const std::vector<Row> rows = {
        {"<mujoco><extension/></mujoco>", "extension: missing field `plugin`"},
        {"<mujoco><extension><foo/></extension></mujoco>", "extension: missing field `plugin` LOC"},
        {"<mujoco><extension><plugin/></extension></mujoco>", "plugin: missing field `@plugin`"},
        {"<mujoco><extension><plugin plugin='p'><instance/></plugin></extension></mujoco>",
         "instance: missing field `@name` LOC"},
        {"<mujoco><extension><plugin plugin='p'><instance name='i'><config/></instance></plugin></extension></mujoco>",
         "config: missing field `@key` LOC"},
        {"<mujoco><extension><plugin plugin='p'><instance name='i'><config Key='k' value='v'/></instance></plugin>"
         "</extension></mujoco>",
         "config: missing field `@key` LOC"},
        {"<mujoco><extension><plugin plugin='p'><instance name='i'><config key='k'/></instance></plugin>"
         "</extension></mujoco>",
         "config: missing field `@value` LOC"},
        {"<mujoco><custom><numeric/></custom></mujoco>", "numeric: missing field `@name` LOC"},
        {"<mujoco><custom><text/></custom></mujoco>", "text: missing field `@name` LOC"},
        {"<mujoco><custom><text name='t'/></custom></mujoco>", "text: missing field `@data` LOC"},
        {"<mujoco><custom><numeric name='n' size='x'/></custom></mujoco>",
         "numeric@size: invalid type: string \"x\", expected i32 LOC"},
        {"<mujoco><custom><numeric name='n' data='1 x'/></custom></mujoco>",
         "numeric@data: invalid type: string \"x\", expected f32 LOC"},
        {"<mujoco><keyframe><key/><key/><key time='soon'/></keyframe></mujoco>",
         "key@time: invalid type: string \"soon\", expected f32 LOC"},
        {"<mujoco><keyframe><key time='1' time='2'/></keyframe></mujoco>", "duplicated attribute"},
        {"<mujoco><keyframe/><custom/><extension><plugin plugin=''><instance name=''><config key='' value=''/>"
         "</instance></plugin></extension></mujoco>",
         "ok"},
    };
    for (const Row& row : rows) {
        const std::string got = outcome(row.document);
        // The repeated attribute is matched by substring, so the wording around it is left open.
        // The other rows must match in full.
        if (row.expected == "duplicated attribute")
            EXPECT_NE(got.find(row.expected), std::string::npos) << got;
        else
            EXPECT_EQ(got, located(row.expected)) << row.document;
    }
}

TEST(Sections, KeyframesKeepTheirTextsAsWritten) {
    auto read = success_of<Mujoco>(
        "<mujoco><keyframe foo='1'>\n<key name='a' qpos='' time='1.5'/>text\n"
        "<key qpos='1 2 x' Name='n' act='1'><qpos/></key></keyframe>\n<worldbody/><keyframe/></mujoco>");
    const Mujoco& model = read.model;
    // The two keyframe elements stay separate entries in document order, even with a worldbody
    // between them.
    ASSERT_EQ(model.keyframe.size(), 2u);
    ASSERT_EQ(model.keyframe[0].key.size(), 2u);
    const Key& a = model.keyframe[0].key[0];
    EXPECT_EQ(a.name, "a");
    // An empty attribute is kept as a present, empty text, which differs from qvel below, which
    // was not written and stays unset.
    EXPECT_EQ(a.qpos, "");
    EXPECT_EQ(a.time, 1.5f);
    EXPECT_FALSE(a.qvel);
    EXPECT_EQ(a.info, "at line: 2 in: /m/robot.xml");
    const Key& b = model.keyframe[0].key[1];
    // Name with a capital is a different attribute, so name stays unset and key@Name turns up
    // among the ignored entries.
    EXPECT_FALSE(b.name);
    // The x would not read as a number. It passes here because the text is stored unparsed, so a
    // bad qpos does not stop the load.
    EXPECT_EQ(b.qpos, "1 2 x");
    EXPECT_FALSE(b.ctrl);
    EXPECT_TRUE(model.keyframe[1].key.empty());
    EXPECT_EQ(ignored_texts(read.ignored),
              (std::vector<std::string>{"keyframe@foo", "key@Name at line: 3 in: /m/robot.xml",
                                        "key@act at line: 3 in: /m/robot.xml", "qpos at line: 3 in: /m/robot.xml",
                                        "$text at line: 3 in: /m/robot.xml"}));
}

TEST(Sections, CustomEntriesAndTheirMerge) {
    auto read = success_of<Mujoco>(
        "<mujoco><custom><numeric name='a' size='-1' unit='m'/><text name='t' data='two words'/>"
        "<numeric name='b' size='2' data='1 2 3'/></custom>"
        "<custom><numeric name='a' data=''/><text name='u' data=''/></custom></mujoco>");
    Mujoco& model = read.model;
    ASSERT_EQ(model.custom.size(), 2u);
    const Custom& first = model.custom[0];
    ASSERT_EQ(first.numeric.size(), 2u);
    // size is signed, and reading accepts a negative value.
    EXPECT_EQ(first.numeric[0].size, -1);
    EXPECT_TRUE(first.numeric[0].data.empty());
    // Three values are kept although size says 2, so reading does not fit data to size.
    EXPECT_EQ(first.numeric[1].data, (std::vector<float>{1, 2, 3}));
    EXPECT_EQ(first.text.at(0).data, "two words");
    EXPECT_EQ(ignored_texts(read.ignored), std::vector<std::string>{"numeric@unit at line: 1 in: /m/robot.xml"});

    for (const MergeStrategy strategy : {MergeStrategy::Keep, MergeStrategy::Overwrite, MergeStrategy::NoConflict}) {
        // The merge changes its first argument, so each strategy starts from a fresh copy.
        Custom merged = model.custom[0];
        vorrik_utils::merge::merge(merged, model.custom[1], strategy);
        std::vector<std::string> numeric;
        for (const Numeric& entry : merged.numeric) numeric.push_back(entry.name);
        // Lists are appended without matching names: a, b from the first section and a from the
        // second give a, b, a. The repeated name is no conflict, even under NoConflict.
        EXPECT_EQ(numeric, (std::vector<std::string>{"a", "b", "a"}));
        ASSERT_EQ(merged.text.size(), 2u);
        EXPECT_EQ(merged.text[1].name, "u");
    }
}

TEST(Sections, ExtensionsReadAndMergeByAppending) {
    auto read = success_of<Mujoco>(
        "<mujoco><extension>\n<plugin plugin='A' foo='1'>\n<instance name='i'>\n"
        "<config key='k' value='v' extra='1'/><bar/><config key='k2' value='v2'/></instance>"
        "<instance name='j'/></plugin><plugin plugin='B'/></extension>\n"
        "<extension><plugin plugin='A'/></extension></mujoco>");
    Mujoco& model = read.model;
    ASSERT_EQ(model.extension.size(), 2u);
    const PluginDeclear& a = model.extension[0].plugin.at(0);
    ASSERT_EQ(a.instance.size(), 2u);
    EXPECT_EQ(a.instance[0].info, "at line: 3 in: /m/robot.xml");
    ASSERT_EQ(a.instance[0].config.size(), 2u);
    EXPECT_EQ(a.instance[0].config[1].value, "v2");
    // An instance without config children is valid and gives an empty list.
    EXPECT_TRUE(a.instance[1].config.empty());
    EXPECT_TRUE(model.extension[0].plugin.at(1).instance.empty());
    // The plugin element keeps no location; the config's extra attribute
    // carries its instance's line.
    EXPECT_EQ(ignored_texts(read.ignored),
              (std::vector<std::string>{"plugin@foo", "config@extra at line: 3 in: /m/robot.xml",
                                        "bar at line: 4 in: /m/robot.xml"}));

    for (const MergeStrategy strategy : {MergeStrategy::Keep, MergeStrategy::Overwrite, MergeStrategy::NoConflict}) {
        Extension merged = model.extension[0];
        vorrik_utils::merge::merge(merged, model.extension[1], strategy);
        std::vector<std::string> names;
        for (const PluginDeclear& plugin : merged.plugin) names.push_back(plugin.plugin);
        // The second A becomes an entry of its own and is not folded into the first, so code that
        // looks plugins up by name must expect repeats.
        EXPECT_EQ(names, (std::vector<std::string>{"A", "B", "A"}));
    }
}

}  // namespace
}  // namespace mjcf
