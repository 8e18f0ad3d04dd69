/*
 * Compiles short MJCF snippets around one fixed body tree and compares the equality constraints
 * that come out, field by field. Text goes through the whole compile and only the resulting set is
 * kept. The last test skips the text and hands half-filled records straight to `compile_equality`,
 * since it is after that function's own errors.
 */
#include "support.hpp"

#include <mjcf2tsd/equality.hpp>

#include <gmock/gmock.h>

namespace {

using namespace mjcf2tsd::testing;
namespace eq = tsd::constraint;

// The sections under test refer to these names, so renaming a body, joint or site here breaks the
// expectations below.
constexpr std::string_view kTree = R"(<body name="a"><joint name="j1"/><geom size="0.1"/><site name="s1"/>
  <body name="b"><joint name="j2"/><geom size="0.1"/><site name="s2"/></body></body>)";

// `sections` lands after the worldbody as raw text, so it may hold no equality block, one or
// several.
eq::EqualityConstraintSet equality(std::string_view sections) {
    return compile("<mujoco><worldbody>" + std::string(kTree) + "</worldbody>" + std::string(sections) + "</mujoco>")
        .equality_constraint_set;
}

TEST(MjcfEquality, NoSectionGivesAnEmptySet) { EXPECT_EQ(equality(""), eq::EqualityConstraintSet{}); }

TEST(MjcfEquality, ConnectsJointsAndWeldsFieldByField) {
    // The two blocks end up in one set in document order: the second block's connect is
    // `connects[2]` and its joint `joints[1]`.
    const eq::EqualityConstraintSet set = equality(R"(<equality>
      <connect name="c1" body1="a" body2="b" anchor="1 2 3"/><connect body1="a" anchor="0 0 1" active="false"/>
      <joint joint1="j1" polycoef="0.5"/><weld body1="a"/><weld body1="a" relpose="0 0 0 0 0 0 0"/>
      <weld body1="a" body2="b" anchor="1 0 0" relpose="0 0 1 1 0 0 0" solref="-500 -20"/>
      <weld site1="s1" site2="s2" torquescale="2"/></equality>
      <equality><connect site1="s1" site2="s2"/><joint joint1="j2" joint2="j1" polycoef="1 2 3 4 5 6"/></equality>)");
    // Expected wherever solref is left out: a time constant of 0.02 and damping ratio 1 give
    // 1/0.02² = 2500 and 2/0.02 = 100.
    const auto force_default = tsd::force::ImpedanceSpring{{2500.0F, 100.0F}, {0.9F, 0.95F, 0.001F, 0.5F, 2.0F}};
    // ASSERT rather than EXPECT, because the lines after it index into the vector.
    ASSERT_EQ(set.connects.size(), 3u);
    EXPECT_EQ(set.connects[0], (eq::EqualityConnect{"c1", true, force_default,
                                                    {eq::ConnectConstraintType::LinkAnchor{"a", "b", {1, 2, 3}}}}));
    EXPECT_EQ(set.connects[1].connect_type,
              (eq::ConnectConstraintType{eq::ConnectConstraintType::LinkAnchor{"a", std::nullopt, {0, 0, 1}}}));
    // An inactive constraint stays in the set with its flag cleared.
    EXPECT_FALSE(set.connects[1].active);
    EXPECT_EQ(set.connects[2].connect_type, (eq::ConnectConstraintType{eq::ConnectConstraintType::SitePair{"s1", "s2"}}));
    ASSERT_EQ(set.joints.size(), 2u);
    // A short polycoef replaces only the leading coefficients; the rest keep 1, 0, 0, 0.
    EXPECT_EQ(set.joints[0], (eq::EqualityJoint{std::nullopt, true, force_default, "j1", std::nullopt, {0.5F, 1, 0, 0, 0}}));
    EXPECT_EQ(set.joints[1].joint_b, "j1");
    // The sixth value given is dropped.
    EXPECT_EQ(set.joints[1].polycoeff, (std::array{1.0F, 2.0F, 3.0F, 4.0F, 5.0F}));
    ASSERT_EQ(set.welds.size(), 4u);
    using Anchor = eq::WeldConstraintType::LinkAnchor;
    EXPECT_EQ(set.welds[0].weld_type, (eq::WeldConstraintType{Anchor{"a", std::nullopt, std::nullopt, std::nullopt, 1.0F}}));
    // An all-zero relpose compiles to the same weld as none at all.
    EXPECT_EQ(set.welds[1].weld_type, (eq::WeldConstraintType{Anchor{"a", std::nullopt, std::nullopt, std::nullopt, 1.0F}}));
    EXPECT_EQ(set.welds[2].weld_type,
              (eq::WeldConstraintType{Anchor{"a", "b", Eigen::Vector3f(1, 0, 0), std::array{0.0F, 0.0F, 1.0F, 1.0F, 0.0F, 0.0F, 0.0F}, 1.0F}}));
    // Negative solref values are stiffness and damping given directly, with the sign removed.
    EXPECT_EQ(set.welds[2].spring.spring, (tsd::force::StiffnessDamping{500.0F, 20.0F}));
    EXPECT_EQ(set.welds[3].weld_type, (eq::WeldConstraintType{eq::WeldConstraintType::SitePair{"s1", "s2", 2.0F}}));
}

// The reader refuses these forms; a record built past it still fails
// cleanly rather than making a constraint of nothing.
TEST(MjcfEquality, FormsTheReaderRefusesFailTheCompileWithTheirLocation) {
    mjcf::EqualitySet connect;
    connect.connect.emplace_back().body1 = "a";
    connect.connect.back().info = "line 3";
    EXPECT_THAT([&] { mjcf2tsd::compile_equality({connect}); },
                ::testing::ThrowsMessage<common_compiler::LoadError>("invalid configuration for equality connect: line 3"));
    mjcf::EqualitySet weld;
    // A lone body1 is already a complete weld, so a site without its partner is used here.
    weld.weld.emplace_back().site1 = "s1";
    weld.weld.back().info = "line 4";
    EXPECT_THAT([&] { mjcf2tsd::compile_equality({weld}); },
                ::testing::ThrowsMessage<common_compiler::LoadError>("invalid configuration for equality weld: line 4"));
}

}  // namespace
