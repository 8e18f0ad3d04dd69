/*
 * Checks how default classes are read, merged down the class tree and applied to model elements.
 * Inline XML takes one of three routes: parsing alone, parsing followed by building a DefaultMap,
 * or a whole load, after which elements carry the values their class gave them. Failures are
 * compared by their full message text, so a changed word or location in a message breaks these
 * tests. The last test builds its class tree in memory instead of parsing it.
 */
#include "mjcf/limits.hpp"
#include "mjcf/model/default_.hpp"
#include "mjcf/model/mujoco.hpp"
#include "support/load.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace mjcf {
namespace {

using testing::in_world;
using testing::kLine1;
using testing::load;
using testing::load_failure;

// Both at() and std::get throw when the index or the node kind is wrong, so a bad position fails
// the test rather than reading another element. Positions count the entries of the node list, not
// the XML children: a body keeps its joints in a separate list, so its first geom is node 0 even
// when joints come before it.
const Geom& geom_at(const std::vector<TreeNode>& nodes, std::size_t i) { return std::get<Geom>(nodes.at(i)); }
const Body& body_at(const std::vector<TreeNode>& nodes, std::size_t i) { return std::get<Body>(nodes.at(i)); }

// Takes the text of one or more sibling default sections. Only parsing and the DefaultMap
// constructor run here, so merging is seen without any world elements. The parsed sections are
// moved into the map, which is all that outlives the call.
DefaultMap map_of(std::string_view defaults) {
    auto read = testing::success_of<Mujoco>("<mujoco>" + std::string(defaults) + "</mujoco>");
    return DefaultMap(std::move(read.model.default_));
}

TEST(DefaultReading, NestedClassesAreGatheredAndRepeatsRefused) {
    const auto read = testing::success_of<Mujoco>(
        "<mujoco><default class='a' geom='1'><default class='b'/><geom/><default class='c'/><Geom/>"
        "</default></mujoco>");
    const DefaultClass& top = read.model.default_.at(0);
    ASSERT_EQ(top.children.size(), 2u);
    EXPECT_EQ(top.children[1].class_, "c");
    // The parsed geom carries its location in info, so the expected value gets the same location
    // before the two are compared.
    Geom empty;
    empty.info = kLine1;
    EXPECT_EQ(top.geom, empty);
    std::vector<std::string> ignored;
    for (const auto& entry : read.ignored) ignored.push_back(entry.path_text);
    // Element names are case-sensitive: Geom is recorded as ignored and does not count as a second
    // geom. The geom attribute on default is likewise ignored and does not clash with the child
    // element of that name.
    EXPECT_EQ(ignored, (std::vector<std::string>{"default@geom", "Geom"}));
    // A nested class standing between the two geoms does not hide the repeat.
    EXPECT_EQ(testing::failure_of<Mujoco>("<mujoco><default><geom/><default class='a'/><geom/></default></mujoco>"),
              "default: duplicate field `geom` " + kLine1);
    EXPECT_EQ(testing::failure_of<Mujoco>("<mujoco><default><default class='a'><geom pos='1 2'/></default>"
                                          "</default></mujoco>"),
              "geom@pos: invalid length 2, expected an array of length 3 " + kLine1);
}

TEST(DefaultMap, NearerAncestorWinsOverThreeLevels) {
    // Merging goes attribute by attribute, not element by element. For b, rgba is its own, size
    // 0.5 and damping 3 come from a, and mass 2 comes from the top through a.
    const DefaultMap map = map_of(
        "<default><geom rgba='1 0 0 1' mass='2'/>"
        "<default class='a'><geom size='0.5'/><joint damping='3'/>"
        "<default class='b'><geom rgba='0 0 1 1'/></default></default></default>");
    // A top section without a class attribute gets the name main.
    EXPECT_EQ(map.top_class(), "main");
    EXPECT_EQ(map.size(), 3u);
    const DefaultClass& b = *map.get_or_default("b");
    EXPECT_EQ(b.geom->rgba, (std::array<float, 4>{0, 0, 1, 1}));
    EXPECT_EQ(b.geom->size, std::vector<float>{0.5F});
    EXPECT_EQ(b.geom->mass, 2.0F);
    EXPECT_EQ(b.joint->damping, 3.0F);
    const DefaultClass& a = *map.get_or_default("a");
    EXPECT_EQ(a.geom->rgba, (std::array<float, 4>{1, 0, 0, 1}));
    // The map is flat: b was nested in a, but it has its own entry and is no longer held among a's
    // children.
    EXPECT_TRUE(a.children.empty());
    // No name: the top class.
    EXPECT_EQ(map.get_or_default(std::nullopt), map.get_or_default("main"));
}

TEST(DefaultMap, TwoTopSectionsFoldIntoTheTopClassOnly) {
    const DefaultMap map = map_of(
        "<default><geom rgba='1 0 0 1' mass='2'/><default class='first'/></default>"
        "<default class='main'><geom rgba='0 1 0 1' density='5'/><default class='second'/></default>");
    // The second section is laid over the first: its rgba wins, its density 5 is added, and mass 2
    // survives because the second section does not set it.
    const Geom& top = *map.get_or_default(std::nullopt)->geom;
    EXPECT_EQ(top.rgba, (std::array<float, 4>{0, 1, 0, 1}));
    EXPECT_EQ(top.mass, 2.0F);
    EXPECT_EQ(top.density, 5.0F);
    // A nested class takes only its own section's top values.
    EXPECT_EQ(map.get_or_default("first")->geom->rgba, (std::array<float, 4>{1, 0, 0, 1}));
    // Density 5 belongs to the second section and mass 2 to the first, so each nested class lacks
    // the other section's value although the top class ends up with both.
    EXPECT_FALSE(map.get_or_default("first")->geom->density);
    EXPECT_EQ(map.get_or_default("second")->geom->density, 5.0F);
    EXPECT_FALSE(map.get_or_default("second")->geom->mass);
}

TEST(DefaultMap, EmptyMapHasNoTopClassAndRefusesEveryName) {
    const DefaultMap map;
    // Asking without a name gives a null pointer when there are no sections, so a caller must test
    // the result before using it. Asking by name throws instead, even for main, which exists only
    // once a top section has been read.
    EXPECT_EQ(map.get_or_default(std::nullopt), nullptr);
    EXPECT_THROW(map.get_or_default("main"), ParseError);
}

TEST(DefaultApplication, ClassComesFromOwnClassElseChildClassElseTop) {
    // The sizes 1 to 4 are unique to the top class, a, b and c, so the size found on a geom tells
    // which class it was given.
    const Mujoco model = load(
        "<mujoco><default><geom size='1'/><joint damping='1'/>"
        "<default class='a'><geom size='2'/><joint damping='2'/></default>"
        "<default class='b'><geom size='3'/></default>"
        "<default class='c'><geom size='4'/></default></default>"
        "<worldbody><geom/><body childclass='a'><joint/><joint class='main'/><geom/><geom class='b'/>"
        "<frame><geom/></frame><frame childclass='c'><geom/></frame><replicate count='2'><geom/></replicate>"
        "</body></worldbody></mujoco>");
    const Body& world = model.worldbody.at(0);
    EXPECT_EQ(geom_at(world.child_nodes, 0).size, std::vector<float>{1});
    const Body& body = body_at(world.child_nodes, 1);
    // The body's childclass covers its own joints.
    EXPECT_EQ(body.joints.at(0).damping, 2.0F);
    // Naming main gets back to the top class from inside a childclass: damping is 1, not the 2 of
    // class a.
    EXPECT_EQ(body.joints.at(1).damping, 1.0F);
    EXPECT_EQ(geom_at(body.child_nodes, 0).size, std::vector<float>{2});
    // An own class replaces the child class whole.
    EXPECT_EQ(geom_at(body.child_nodes, 1).size, std::vector<float>{3});
    // A frame without a childclass passes on the body's a, giving 2; a frame with its own
    // childclass c replaces it, giving 4; a replicate passes a through, giving 2.
    EXPECT_EQ(geom_at(std::get<Frame>(body.child_nodes.at(2)).nodes, 0).size, std::vector<float>{2});
    EXPECT_EQ(geom_at(std::get<Frame>(body.child_nodes.at(3)).nodes, 0).size, std::vector<float>{4});
    EXPECT_EQ(geom_at(std::get<Replicate>(body.child_nodes.at(4)).child_nodes, 0).size, std::vector<float>{2});
}

TEST(DefaultApplication, ElementKeepsItsOwnValuesAndLocation) {
    const Mujoco model = load(
        "<mujoco>\n<default><joint range='0 1' armature='1' damping='4'/></default>\n"
        "<worldbody><body><joint range='0 2'/></body></worldbody></mujoco>");
    const Joint& joint = body_at(model.worldbody.at(0).child_nodes, 0).joints.at(0);
    // A list attribute is replaced as a whole, and only attributes the joint leaves out, here
    // armature and damping, are filled in.
    EXPECT_EQ(joint.range, (std::array<float, 2>{0, 2}));
    EXPECT_EQ(joint.armature, 1.0F);
    EXPECT_EQ(joint.damping, 4.0F);
    EXPECT_EQ(joint.info, "at line: 3 in: /m/robot.xml");
}

TEST(DefaultApplication, NilChildGivesNoElementDefault) {
    const Mujoco model = load(
        "<mujoco xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance'>"
        "<default><geom xsi:nil='true' size='9'/></default><worldbody><geom size='1'/></worldbody></mujoco>");
    EXPECT_EQ(geom_at(model.worldbody.at(0).child_nodes, 0).size, std::vector<float>{1});
}

// The classes on line 2, the tree on line 3 in both forms.
TEST(DefaultApplication, ClassesEqualTheValuesSpelledOut) {
    const Mujoco with_classes = load(
        "<mujoco>\n<default><geom type='box' size='1 2 3' rgba='1 0 0 1'/><joint type='hinge' axis='0 1 0'/>"
        "<site size='0.1'/><default class='arm'><geom type='capsule' size='0.1 0.5'/><joint range='-1 1'/>"
        "</default></default>\n<worldbody><body><joint/><geom/><site/>"
        "<body><joint class='arm'/><geom class='arm'/></body></body></worldbody></mujoco>");
    // The empty class arm must still be declared, since the elements keep class='arm' and an
    // unknown name would fail the load. The arm geom spells out rgba because the class inherits it
    // from the top, while type and size are the class's own.
    const Mujoco spelled_out = load(
        "<mujoco>\n<default><default class='arm'/></default>\n<worldbody><body>"
        "<joint type='hinge' axis='0 1 0'/><geom type='box' size='1 2 3' rgba='1 0 0 1'/><site size='0.1'/>"
        "<body><joint class='arm' type='hinge' axis='0 1 0' range='-1 1'/>"
        "<geom class='arm' type='capsule' size='0.1 0.5' rgba='1 0 0 1'/></body></body></worldbody></mujoco>");
    EXPECT_EQ(with_classes.worldbody, spelled_out.worldbody);
}

TEST(DefaultErrors, EachBrokenClassTreeHasItsText) {
    const std::string nested_at = "at line: 2 in: /m/robot.xml";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"<default><default class='a'>\n<default/></default></default>",
         "class must be specified on non-top default element " + nested_at},
        {"<default><default class='main'/></default>", "duplicated default class main"},
        {"<default><default class='a'/><default class='a'/></default>", "duplicated default class a"},
        {"<default><default class='a'><default class='b'/></default><default class='b'/></default>",
         "duplicated default class b"},
        {"<default/><default class='a'/>", "the class on top-level default is inconsistency"},
        {"\n<default><material name='m'/><joint name='j'/></default>",
         "name should not be set when use material under default element " + nested_at},
        {"\n<default><site name=''/></default>", "name should not be set when use site under default element " +
                                                      nested_at},
        // Nested classes are held to the top-level rule.
        {"<default>\n<default class='a'><geom name='g'/></default></default>",
         "name should not be set when use geom under default element " + nested_at},
        {"<default><default class='a'>\n<default class='b'><motor name='m'/></default></default></default>",
         "name should not be set when use motor under default element " + nested_at},
    };
    for (const auto& [defaults, message] : cases)
        EXPECT_EQ(load_failure("<mujoco>" + defaults + "</mujoco>"), message) << defaults;
    // Actuators, equality constraints and tendons take their classes before the assets do.
    const std::string assets = "<asset><material name='m' class='unknown_asset'/></asset>";
    // The asset comes first in the text and names a different unknown class, so the name in the
    // message shows which lookup ran first, whatever the order in the document.
    for (const std::string section :
         {"<actuator><motor class='unknown_section' joint='j'/></actuator>",
          "<equality><joint class='unknown_section' joint1='j'/></equality>",
          "<tendon><fixed class='unknown_section'/></tendon>"}) {
        EXPECT_EQ(load_failure("<mujoco>" + assets + section + "</mujoco>"), "invalid class unknown_section") << section;
    }
    // Kinds without the check pass.
    EXPECT_NO_THROW(load("<mujoco><default><mesh name='m'/><equality name='e'/></default></mujoco>"));
}

TEST(DefaultErrors, UnknownClassFailsTheLoad) {
    // In the last case substr(8) cuts the eight characters of the opening mujoco tag, so that the
    // default section can be put in front of the world. Its top class is called b, which leaves no
    // class named main to find.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {in_world("<geom class='x' size='1'/>"), "invalid class x"},
        {in_world("<body childclass='y'><geom size='1'/></body>"), "invalid class y"},
        {in_world("<body childclass='y'/>"), ""},
        {in_world("<body><joint class='z'/></body>"), "invalid class z"},
        {in_world("<site class='s'/>"), "invalid class s"},
        {in_world("<camera class='c'/>"), "invalid class c"},
        {in_world("<light class='l'/>"), "invalid class l"},
        {"<mujoco><default class='b'/>" + in_world("<geom class='main' size='1'/>").substr(8),
         "invalid class main"},
    };
    for (const auto& [document, message] : cases) testing::expect_load(document, message);
}

TEST(DefaultErrors, DeepClassTreesFailInsteadOfOverflowing) {
    // Building the chain by hand means that validate() and the DefaultMap constructor must each
    // enforce the depth limit themselves, with no parser in front of them.
    std::vector<DefaultClass> top(1);
    DefaultClass* level = &top[0];
    // The top class plus kMaxElementDepth nested ones is one level more than the limit. Each
    // nested class gets a distinct name, so a missing or duplicated class cannot be the error
    // reported.
    for (std::size_t i = 0; i < kMaxElementDepth; ++i) {
        level->children.emplace_back().class_ = std::to_string(i);
        // The pointer stays valid because each children list receives a single element and is not
        // grown again.
        level = &level->children.back();
    }
    const std::string deep = "elements nested deeper than 1000 levels";
    try {
        top[0].validate();
        ADD_FAILURE() << "validated";
    } catch (const ParseError& error) {
        EXPECT_EQ(error.what(), deep);
    }
    try {
        // This check has to come second, because the move gives the tree away.
        DefaultMap{std::move(top)};
        ADD_FAILURE() << "built";
    } catch (const ParseError& error) {
        EXPECT_EQ(error.what(), deep);
    }
}

}  // namespace
}  // namespace mjcf
