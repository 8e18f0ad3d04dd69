/*
 * Expands MJCF `<replicate>` elements and checks the names, placements and references that come
 * out, without stepping a simulation. Most tests compile a small inline model and read the
 * resulting world back; the suffix rule and the map from a name to its suffixes are also called
 * directly. A copy is called by the original name plus a suffix, so the order of names in a list
 * shows the order of expansion, and a reference is right when its suffix agrees with that of the
 * item holding it. Refused models are checked by the text of their error.
 */
#include "support.hpp"

#include <mjcf2tsd/replicate.hpp>

#include <gmock/gmock.h>

#include <numbers>

namespace {

using namespace mjcf2tsd::testing;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
namespace mb = tsd::multibody;

// A body's name sits on its link, so `names` below doesn't fit it. An unnamed body reads "?",
// which shows up in a failed list comparison instead of throwing.
std::vector<std::string> body_names(const tsd::World& world) {
    std::vector<std::string> out;
    for (const mb::Body& body : world.hierarchy.bodies) out.push_back(body.link.name.value_or("?"));
    return out;
}

template <class Item>
std::vector<std::string> names(const std::vector<Item>& items) {
    std::vector<std::string> out;
    for (const Item& item : items) out.push_back(item.name.value_or("?"));
    return out;
}

// The target is a variant whose alternatives each hold a name in `value`. The visit drops which
// kind it was, so a joint and a tendon of the same name would read alike.
std::string target(const tsd::Actuator& actuator) {
    return std::visit([](const auto& t) { return t.value; }, actuator.target.value);
}

TEST(MjcfReplicate, SuffixesArePaddedToTheDigitsOfTheCount) {
    struct Case {
        std::string_view sep;
        std::uint64_t index, count;
        std::string_view suffix;
    };
    // The width comes from the count, not from the largest index: of 10 copies the last is "09"
    // though 9 has one digit, and of 100 it is "099". The separator goes in front of the padding.
    for (const Case& c : {Case{"", 0, 10, "00"}, Case{"", 9, 10, "09"}, Case{"", 0, 9, "0"}, Case{"", 8, 9, "8"},
                          Case{"", 0, 100, "000"}, Case{"", 99, 100, "099"}, Case{"-", 11, 12, "-11"},
                          Case{"_", 0, 1, "_0"}}) {
        EXPECT_EQ(mjcf2tsd::replicate_suffix(c.sep, c.index, c.count), c.suffix) << c.index << " of " << c.count;
    }
    // Count 1 still suffixes its one copy.
    EXPECT_THAT(body_names(compile(body(R"(<replicate count="1"><body name="b"/></replicate>)"))), ElementsAre("b0"));
}

// Copy i sits at R_i·p + t_i turned by R_i, R_i = E^i, t_i = Σ_{k<i} E^k·d.
TEST(MjcfReplicate, CopiesArePlacedByPowersOfTheStepTransform) {
    struct Case {
        const char* attrs;
        std::vector<Eigen::Vector3f> positions;
    };
    // First row: the steps E^k·d are (1,0,0), (0,1,0) and (-1,0,0), and their running sums are the
    // four corners of a square.
    const std::vector<Case> cases{
        {R"(offset="1 0 0" euler="0 0 90")", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}},
        // Unequal offset components and a body off the copy origin (p = (0.3, 0, 0)).
        {R"(offset="2 1 0.5" euler="0 0 90")", {{0.3F, 0, 0}, {2, 1.3F, 0.5F}, {0.7F, 3, 1}, {-1, 1.7F, 1.5F}}},
        {R"(offset="0 0 0.25")", {{0, 0, 0}, {0, 0, 0.25F}, {0, 0, 0.5F}, {0, 0, 0.75F}}},
    };
    for (const Case& c : cases) {
        // The row is recognised by its text: any row whose attributes contain "2 1" gets the body
        // offset p, and its positions have to allow for it.
        const bool shifted = std::string_view(c.attrs).find("2 1") != std::string_view::npos;
        const tsd::World world = compile(body(std::string(R"(<replicate count="4" )") + c.attrs + "><body name=\"b\"" +
                                              (shifted ? R"( pos="0.3 0 0")" : "") + "/></replicate>"));
        ASSERT_EQ(world.hierarchy.bodies.size(), 4u);
        for (std::size_t i = 0; i < 4; ++i) {
            const mb::Link& link = world.hierarchy.bodies[i].link;
            EXPECT_LT((link.local_translation - c.positions[i]).norm(), 1e-5F) << c.attrs << " copy " << i;
            const bool turning = std::string_view(c.attrs).find("euler") != std::string_view::npos;
            // A row with euler is taken to turn 90° about z per copy, so a row with another angle
            // would need this changed.
            const float angle = turning ? static_cast<float>(i) * std::numbers::pi_v<float> / 2.0F : 0.0F;
            const Eigen::Quaternionf expected(Eigen::AngleAxisf(angle, Eigen::Vector3f::UnitZ()));
            // The angular distance treats q and -q as the same rotation, so copy 3 passes whether
            // it is stored as 270° or as -90°.
            EXPECT_LT(link.local_rotation.angularDistance(expected), 1e-5F) << c.attrs << " copy " << i;
        }
    }
}

// Inner 2 inside outer 3: the first digit is the inner copy.
TEST(MjcfReplicate, NestedCopiesMultiplyAndReferencesFollowThemColumnByColumn) {
    const tsd::World world = compile(R"(<mujoco><worldbody><replicate count="3"><replicate count="2">
      <body name="b"><joint name="j"/><geom size="0.1"/></body></replicate></replicate></worldbody>
      <actuator><motor name="m" joint="j"/></actuator></mujoco>)");
    // The inner replicate makes b0 and b1 first, then the outer one copies that pair and appends
    // its own digit, so the outer copy changes slowest.
    EXPECT_THAT(body_names(world), ElementsAre("b00", "b10", "b01", "b11", "b02", "b12"));
    EXPECT_THAT(names(world.actuators), ElementsAre("m00", "m10", "m01", "m11", "m02", "m12"));
    // Dropping the "m" leaves the suffix: m10 must drive j10.
    for (const tsd::Actuator& actuator : world.actuators) EXPECT_EQ(target(actuator), "j" + actuator.name->substr(1));

    // The same nesting recorded by hand: b became b0 and b1, and each of those was copied three
    // times. The {2} given with b matches the 2 given with b0 and b1, and `get` carries on from
    // one to the other.
    mjcf2tsd::SuffixMap map;
    map.insert("b", "0", 1, {2});
    map.insert("b", "1", 1, {2});
    for (const char* outer : {"0", "1", "2"}) {
        map.insert("b0", outer, 2);
        map.insert("b1", outer, 2);
    }
    // Following b0 to its end before b1 would give 00, 01, 02, 10 and so on; the expected order is
    // that of the bodies above.
    EXPECT_THAT(map.get("b"), ElementsAre("00", "10", "01", "11", "02", "12"));
    // A name that was never recorded gives an empty list, not an error.
    EXPECT_THAT(map.get("c"), ElementsAre());
    // Recorded twice with one suffix: returned twice.
    map.insert("s", "0");
    map.insert("s", "0");
    EXPECT_THAT(map.get("s"), ElementsAre("0", "0"));
}

// Copies of j are j0, j1; a separate replicate copies a joint j0 into j0x00
// to j0x09. j0x… only reads like a nested copy of j0.
TEST(MjcfReplicate, ANameThatOnlyReadsLikeANestedCopyIsNotTakenForOne) {
    const tsd::World world = compile(R"(<mujoco><worldbody>
      <replicate count="2"><body name="b"><joint name="j"/><geom size="0.1"/></body></replicate>
      <replicate count="10" sep="x"><body name="b0"><joint name="j0"/><geom size="0.1"/></body></replicate>
      </worldbody><actuator><motor name="m" joint="j"/><motor name="n" joint="j0"/></actuator></mujoco>)");
    // m has 2 copies and n has 10. Had m followed j0 on into its namesake's copies, it would have
    // had 11 and the total would be 21.
    ASSERT_EQ(world.actuators.size(), 12u);
    EXPECT_EQ(target(world.actuators[0]), "j0");
    EXPECT_EQ(target(world.actuators[1]), "j1");
    EXPECT_EQ(target(world.actuators[2]), "j0x00");
    EXPECT_EQ(target(world.actuators[11]), "j0x09");
}

// Every kind of item that names a copied element is multiplied in place.
TEST(MjcfReplicate, ItemsNamingCopiedElementsFollowEveryCopy) {
    // Body o stays single, b is copied three times and c twice with its own separator, so an item
    // can name one copied element, two from one replicate, or two from different ones.
    const tsd::World world = compile(R"(<mujoco><worldbody>
      <body name="o"><joint name="oj"/><geom name="og" size="0.1"/></body>
      <replicate count="3"><body name="b"><joint name="j"/><joint name="k" axis="1 0 0"/>
        <geom name="g" size="0.1"/><geom name="h" size="0.1"/><site name="s"/></body></replicate>
      <replicate count="2" sep="_"><body name="c"><joint name="cj"/><geom size="0.1"/></body></replicate>
      </worldbody>
      <tendon><fixed name="t"><joint joint="j" coef="1"/><joint joint="k" coef="1"/></fixed>
        <fixed name="u"><joint joint="oj" coef="1"/><joint joint="j" coef="1"/></fixed></tendon>
      <actuator><motor name="m" joint="j"/><motor name="mt" tendon="t"/><motor name="mo" joint="oj"/></actuator>
      <equality><weld name="w" body1="b" body2="o"/><weld name="x" body1="b" body2="c"/>
        <joint name="q" joint1="j" joint2="k"/><connect name="n" body1="b" anchor="0 0 0"/></equality>
      <contact><exclude body1="o" body2="b"/></contact>
      <sensor><jointpos name="p" joint="j"/><touch name="tc" site="s"/><framepos name="f" objtype="geom" objname="g"/>
        <subtreecom name="sc" body="b"/><contact name="cg" geom1="g" geom2="h"/>
        <contact name="co" geom1="og" geom2="g"/></sensor></mujoco>)");
    const auto& t = world.tendon_set.joint_tendons;
    // Both joints of t come from one replicate and advance together, giving 3 tendons, not 9. u
    // also names the uncopied oj, so it stays one tendon and keeps j as written.
    EXPECT_THAT(names(t), ElementsAre("t0", "t1", "t2", "u"));
    EXPECT_EQ(t[2].joints[1].joint_name, "k2");
    EXPECT_EQ(t[3].joints[1].joint_name, "j");
    // mt names no joint; it is multiplied because its tendon t was, each copy driving the tendon
    // of the same suffix.
    EXPECT_THAT(names(world.actuators), ElementsAre("m0", "m1", "m2", "mt0", "mt1", "mt2", "mo"));
    EXPECT_EQ(target(world.actuators[4]), "t1");
    const auto& eq = world.equality_constraint_set;
    // w has one copied side, so 3 welds. The sides of x come from different replicates and are
    // combined in full, 3 · 2 = 6, the name taking b's suffix and then c's.
    EXPECT_THAT(names(eq.welds), ElementsAre("w0", "w1", "w2", "x0_0", "x0_1", "x1_0", "x1_1", "x2_0", "x2_1"));
    // Index 8 is the last weld, x2_1: three of w, then 2 · 2 + 1 = 5 of x before it.
    const auto& x21 = std::get<tsd::constraint::WeldConstraintType::LinkAnchor>(eq.welds[8].weld_type.value);
    EXPECT_EQ(x21.link_a, "b2");
    EXPECT_EQ(x21.link_b, "c_1");
    EXPECT_EQ(std::get<tsd::constraint::WeldConstraintType::LinkAnchor>(eq.welds[1].weld_type.value).link_b, "o");
    EXPECT_THAT(names(eq.joints), ElementsAre("q0", "q1", "q2"));
    EXPECT_EQ(eq.joints[1].joint_b, "k1");
    EXPECT_THAT(names(eq.connects), ElementsAre("n0", "n1", "n2"));
    // The connect names no second body, and its copies leave that side unset too.
    EXPECT_FALSE(std::get<tsd::constraint::ConnectConstraintType::LinkAnchor>(eq.connects[2].connect_type.value).link_b);
    using Pair = std::array<std::string, 2>;
    EXPECT_THAT(world.collision_ignores.link_pairs, ElementsAre(Pair{"o", "b0"}, Pair{"o", "b1"}, Pair{"o", "b2"}));
    EXPECT_THAT(names(world.sensors.joint), ElementsAre("p0", "p1", "p2"));
    EXPECT_THAT(names(world.sensors.touch), ElementsAre("tc0", "tc1", "tc2"));
    EXPECT_THAT(names(world.sensors.frame), ElementsAre("f0", "f1", "f2"));
    EXPECT_THAT(names(world.sensors.subtree), ElementsAre("sc0", "sc1", "sc2"));
    // Both sides copied together: the name takes the suffix twice.
    EXPECT_THAT(names(world.sensors.contact), ElementsAre("cg00", "cg11", "cg22", "co0", "co1", "co2"));
    // Index 4 follows cg's three sensors and co0, so it is co1: the uncopied og keeps its name and
    // g takes the suffix.
    const auto& co1 = std::get<tsd::sensor::ContactMatch::GeomPair>(world.sensors.contact[4].match_.value);
    EXPECT_EQ(co1.value_0, "og");
    EXPECT_EQ(co1.value_1, "g1");
}

TEST(MjcfReplicate, AnExpansionPastTheCapIsRefusedNamingTheReplicate) {
    // Inner replicates expand first, so the inner one is refused on its own: 1000000 copies of 1
    // item. In the next case the inner one passes with 1000 items and the outer one is refused at
    // 1000 · 1000.
    EXPECT_THAT(failure(body(R"(<replicate count="1000000"><replicate count="1000000"><body name="b"/>
      </replicate></replicate>)")),
                HasSubstr("<replicate> of count 1000000 would make more than 100000 items (1 per copy)"));
    // The outer count alone is small; the product is not.
    EXPECT_THAT(failure(body(R"(<replicate count="1000"><replicate count="1000"><body name="b"/>
      </replicate></replicate>)")),
                HasSubstr("<replicate> of count 1000 would make more than 100000 items (1000 per copy)"));
    // The cap holds for an empty replicate as well, though it would make no bodies; a small empty
    // one is accepted and adds nothing.
    EXPECT_THAT(failure(body(R"(<replicate count="1000000"/>)")), HasSubstr("would make more than 100000 items"));
    EXPECT_TRUE(compile(body(R"(<replicate count="2"/>)")).hierarchy.bodies.empty());
}

// Keyframe lengths are checked against the expanded tree: four hinges.
TEST(MjcfReplicate, KeyframesMatchTheExpandedTree) {
    const char* const model = R"(<mujoco><worldbody><replicate count="2"><replicate count="2">
      <body name="b"><joint name="j"/><geom size="0.1"/></body></replicate></replicate></worldbody>
      <keyframe><key qpos="%Q%"/></keyframe></mujoco>)";
    // Puts the values in place of the three-character marker in a fresh copy of the model.
    auto with = [&](std::string qpos) {
        std::string text = model;
        text.replace(text.find("%Q%"), 3, qpos);
        return text;
    };
    // Each of the 2 · 2 hinges takes one qpos value. A check against the tree as written, with its
    // single hinge, would refuse these four.
    EXPECT_EQ(compile(with("0.1 0.2 0.3 0.4")).keyframes.size(), 1u);
    EXPECT_THAT(failure(with("0.1 0.2 0.3")), HasSubstr("qpos length 3 does not match model nqpos 4"));
}

}  // namespace
