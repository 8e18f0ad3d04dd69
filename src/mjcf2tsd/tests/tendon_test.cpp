/*
 * Compiles models with tendons and compares the tendon list, the excluded body pairs and a control
 * range taken from a tendon. with_tendons() builds the shared model text, which tendons() compiles
 * for its tendon list and the failure checks pass to failure(). That text also carries two contact
 * exclusions, so the exclusion test needs no tendon at all.
 */
#include "support.hpp"

#include <gmock/gmock.h>

namespace {

using namespace mjcf2tsd::testing;
using ::testing::HasSubstr;
namespace td = tsd::tendon;

// Tendon text may refer to joints j1 and j2. `compiler` takes a whole element, or nothing for the
// default settings.
std::string with_tendons(std::string_view compiler, std::string_view tendons) {
    return "<mujoco>" + std::string(compiler) + R"(<worldbody><body name="a"><joint name="j1"/><geom size="0.1"/>
      <body name="b"><joint name="j2"/><geom size="0.1"/></body></body></worldbody><tendon>)" +
           std::string(tendons) + R"(</tendon><contact><exclude body1="a" body2="b"/></contact>
      <contact><exclude body1="b" body2="b"/></contact></mujoco>)";
}

std::vector<td::JointTendon> tendons(std::string_view fixed) { return compile(with_tendons("", fixed)).tendon_set.joint_tendons; }

TEST(MjcfTendons, SpringsRestLengthsLimitsAndForceModels) {
    const auto list = tendons(R"(<fixed name="t" range="-1 1" stiffness="100" springlength="0.3">
        <joint joint="j1" coef="1"/><joint joint="j2" coef="-0.5"/></fixed>
      <fixed damping="5" springlength="0.1 0.2" solreflimit="-100 -10" solimpfriction="0.5"/><fixed stiffness="0" damping="0"/>)");
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].spring, (tsd::force::StiffnessDamping{100, 0}));
    EXPECT_EQ(list[0].spring_length, (td::SpringLengthType{td::SpringLengthType::Fixed{0.3F}}));
    EXPECT_EQ(list[0].limit, (tsd::physics::Range{-1, 1}));
    EXPECT_EQ(list[0].joints.at(1), (td::JointTendonNode{"j2", -0.5F}));
    // No solreflimit is given, so the default time constant 0.02 and damping ratio 1 apply: 1 /
    // 0.02² = 2500 and 2 / 0.02 = 100.
    EXPECT_EQ(list[0].limit_force.spring, (tsd::force::StiffnessDamping{2500, 100}));
    EXPECT_EQ(list[0].friction_damping, (tsd::force::ImpedanceDamping{100, 0.9F}));
    EXPECT_EQ(list[1].spring, (tsd::force::StiffnessDamping{0, 5}));
    // Two spring lengths make a range with a slack zone, where the single 0.3 above makes a fixed
    // length.
    EXPECT_EQ(list[1].spring_length, (td::SpringLengthType{td::SpringLengthType::Range{{0.1F, 0.2F}}}));
    // Negative solref values are stiffness and damping given directly, so -100 -10 becomes 100 and
    // 10.
    EXPECT_EQ(list[1].limit_force.spring, (tsd::force::StiffnessDamping{100, 10}));
    EXPECT_EQ(list[1].friction_damping.impedance, 0.5F);
    // Zero stiffness with zero damping gives no spring, not a spring of zeros.
    EXPECT_FALSE(list[2].spring);
    EXPECT_THAT(failure(with_tendons("", R"(<fixed springlength="0.2 0.1"/>)")),
                HasSubstr("Range lower bound must be less than or equal to upper bound: [0.2, 0.1]"));
    EXPECT_THAT(failure(with_tendons(R"(<compiler autolimits="false"/>)", R"(<fixed range="-1 1"/>)")),
                HasSubstr("tendon limitedrange is set, but autolimits is false and tendon limitedlimited is auto"));
}

// Pairs from both contact sections are kept in file order, even the one that names body b twice.
TEST(MjcfTendons, ExclusionsAreEnteredAsWritten) {
    const auto pairs = compile(with_tendons("", "")).collision_ignores.link_pairs;
    EXPECT_EQ(pairs, (std::vector<std::array<std::string, 2>>{{"a", "b"}, {"b", "b"}}));
}

TEST(MjcfTendons, PositionActuatorsInheritTendonRanges) {
    const auto world = compile(R"(<mujoco><worldbody><body><joint name="j"/><geom size="0.1"/></body></worldbody>
      <tendon><fixed name="t" range="0 2"><joint joint="j" coef="1"/></fixed></tendon>
      <actuator><position tendon="t" kv="1" inheritrange="1"/></actuator></mujoco>)");
    // An inheritrange of 1 takes over the tendon's range of 0 to 2 unscaled.
    EXPECT_EQ(world.actuators.at(0).ctrlrange, (tsd::physics::Range{0, 2}));
}

}  // namespace
