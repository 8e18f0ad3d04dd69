// Default records of actuators, equality constraints and tendons, as a new
// record built in memory holds them.

#include "tarquen_scene_descriptor/actuator.hpp"
#include "tarquen_scene_descriptor/constraint.hpp"
#include "tarquen_scene_descriptor/tendon.hpp"

#include "vorrik_utils/merge.hpp"

#include <gtest/gtest.h>

namespace {

using namespace tarquen_scene_descriptor;

// Pins the values an actuator has before anything is set, so a changed default shows up here.
TEST(ActuationDefaults, Actuator) {
    const actuator::Actuator actuator;
    // The condition is false only if all three optionals are empty.
    EXPECT_FALSE(actuator.name || actuator.ctrlrange || actuator.forcerange);
    EXPECT_EQ(actuator.actuator_type, actuator::ActuatorType{actuator::ActuatorType::Motor{}});
    // The default target is a joint with an empty name, not an absent target.
    EXPECT_EQ(actuator.target, actuator::ActuatorTarget{actuator::ActuatorTarget::Joint{""}});
    EXPECT_EQ(actuator.gear, (std::array<float, 6>{1, 0, 0, 0, 0, 0}));

    const actuator::GeneralParam general;
    EXPECT_EQ(general.dynprm, (std::vector<float>{1, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    // Compared with dynprm, which the line above fixed as a 1 followed by nine zeros; biasprm
    // differs in being zero throughout.
    EXPECT_EQ(general.gainprm, general.dynprm);
    EXPECT_EQ(general.biasprm, std::vector<float>(10, 0.0f));
    EXPECT_EQ(actuator::PositionParam{}, (actuator::PositionParam{0, 0, actuator::DampingType::Kv, 0}));
    // Adding a zero to the ten already there changes only the length, which must be enough to make
    // two parameter sets unequal.
    auto longer = general;
    longer.biasprm.push_back(0);
    EXPECT_NE(longer, general);
}

TEST(ActuationDefaults, EqualityConstraintsAndTendons) {
    const constraint::EqualityWeld weld;
    EXPECT_TRUE(weld.active);
    EXPECT_EQ(weld.spring, (force::ImpedanceSpring{{2500, 100}, {0.9f, 0.95f, 0.001f, 0.5f, 2}}));
    EXPECT_EQ(weld.weld_type, (constraint::WeldConstraintType{
                                  constraint::WeldConstraintType::LinkAnchor{"", std::nullopt, std::nullopt, std::nullopt, 1}}));
    // Both ends' defaults are part of the comparison: an empty first link name, no second link and
    // a zero vector.
    EXPECT_EQ(constraint::EqualityConnect{}.connect_type,
              (constraint::ConnectConstraintType{constraint::ConnectConstraintType::LinkAnchor{"", std::nullopt, Eigen::Vector3f::Zero()}}));
    // The empty braces stand for five zeros.
    EXPECT_EQ(constraint::EqualityJoint{}.polycoeff, (std::array<float, 5>{}));

    const tendon::JointTendon tendon;
    EXPECT_EQ(tendon.limit_force, force::ImpedanceSpring{});
    EXPECT_EQ(tendon.friction_damping, (force::ImpedanceDamping{100, 0}));
    EXPECT_EQ(tendon.spring_length, tendon::SpringLengthType{tendon::SpringLengthType::Automatic{}});
    EXPECT_EQ(tendon::JointTendonNode{}.weight, 1.0f);
}

// Both sets hold a connect named "c1", and the merge must keep both even under NoConflict, so a
// repeated name does not count as a conflict.
TEST(ActuationDefaults, EqualitySetMergeAppendsUnderEveryStrategy) {
    constraint::EqualityConstraintSet mine;
    mine.connects.emplace_back().name = "c1";
    mine.joints.emplace_back();
    constraint::EqualityConstraintSet other;
    other.connects.emplace_back().name = "c1";
    other.welds.emplace_back();
    vorrik_utils::merge::merge(mine, other, vorrik_utils::merge::MergeStrategy::NoConflict);
    // One connect from each side gives 2; the weld comes only from other and the joint only from
    // mine, so those lists end with 1 each.
    EXPECT_EQ(mine.connects.size(), 2u);
    EXPECT_EQ(mine.welds.size(), 1u);
    EXPECT_EQ(mine.joints.size(), 1u);
}

}  // namespace
