// Prefix and suffix renaming of the sensor and actuation records.

#include "tarquen_scene_descriptor/actuator.hpp"
#include "tarquen_scene_descriptor/constraint.hpp"
#include "tarquen_scene_descriptor/sensor/sensor_set.hpp"
#include "tarquen_scene_descriptor/tendon.hpp"
#include "tarquen_scene_descriptor/tools/name.hpp"

#include <gtest/gtest.h>

namespace {

using namespace tarquen_scene_descriptor;
using tools::name::modify_name_with_kind;
using tools::name::NameKind;

// Covers the sensor kinds one by one, because each keeps its reference in a different field. Some
// sensors have no name of their own, which shows that the reference is renamed even when there is
// no name to change.
TEST(Names, SensorSetRenamesOwnAndReferredNames) {
    sensor::SensorSet set;
    set.frame.push_back({"imu", {sensor::ObjectType::Site{"s"}}, {sensor::FrameSensorRef::Object{{sensor::ObjectType::Link{"base"}}}},
                         sensor::FrameSensorType::FramePos});
    // A reference frame of World names nothing, so it has to come through unchanged while the
    // observed geometry is still renamed.
    set.frame.push_back({std::nullopt, {sensor::ObjectType::Geom{"g"}}, {sensor::FrameSensorRef::World{}}, sensor::FrameSensorType::FramePos});
    set.touch.push_back({std::nullopt, "pad"});
    set.joint.push_back({"j", "hip", sensor::JointSensorType::JointPos});
    set.subtree.push_back({std::nullopt, "torso", sensor::SubtreeSensorType::Com});
    set.contact.emplace_back().match_ = {sensor::ContactMatch::SubtreePair{"a", "b"}};
    set.lidar.emplace_back().site = "scan";

    modify_name_with_kind(set, NameKind::Prefix, "r/", false);
    EXPECT_EQ(set.frame[0].name, "r/imu");
    // The whole variant is compared, so the check fails if the text is wrong and also if a site
    // were turned into another kind of object.
    EXPECT_EQ(set.frame[0].object_type, sensor::ObjectType{sensor::ObjectType::Site{"r/s"}});
    EXPECT_EQ(set.frame[0].ref_frame, (sensor::FrameSensorRef{sensor::FrameSensorRef::Object{{sensor::ObjectType::Link{"r/base"}}}}));
    EXPECT_FALSE(set.frame[1].name);
    EXPECT_EQ(set.frame[1].ref_frame, sensor::FrameSensorRef{sensor::FrameSensorRef::World{}});
    EXPECT_EQ(set.touch[0], (sensor::TouchSensor{std::nullopt, "r/pad"}));
    EXPECT_EQ(set.joint[0].joint, "r/hip");
    EXPECT_EQ(set.subtree[0].link, "r/torso");
    // Both ends of the pair must be renamed, or the sensor would match one renamed link against an
    // old name.
    EXPECT_EQ(set.contact[0].match_, (sensor::ContactMatch{sensor::ContactMatch::SubtreePair{"r/a", "r/b"}}));
    EXPECT_FALSE(set.contact[0].name);
    EXPECT_EQ(set.lidar[0].site, "r/scan");

    modify_name_with_kind(set, NameKind::Suffix, "_2", false);
    // The second run works on the result of the first: "j" becomes "r/j" and then "r/j_2".
    EXPECT_EQ(set.joint[0].name, "r/j_2");
    EXPECT_EQ(set.lidar[0].site, "r/scan_2");
}

TEST(Names, ActuatorsConstraintsAndTendons) {
    actuator::Actuator actuator;
    actuator.target = {actuator::ActuatorTarget::Tendon{"t1"}};
    modify_name_with_kind(actuator, NameKind::Prefix, "a/", false);
    // The actuator was never named, so only its target changes.
    EXPECT_FALSE(actuator.name);
    EXPECT_EQ(actuator.target, actuator::ActuatorTarget{actuator::ActuatorTarget::Tendon{"a/t1"}});

    constraint::EqualityConstraintSet set;
    // The third member of the pair is a number and has to stay 1 while both site names take the
    // suffix.
    set.welds.emplace_back().weld_type = {constraint::WeldConstraintType::SitePair{"a", "b", 1}};
    set.connects.emplace_back().name = "c";
    set.joints.emplace_back().joint_a = "j";
    modify_name_with_kind(set, NameKind::Suffix, "_x", false);
    EXPECT_EQ(set.welds[0].weld_type, (constraint::WeldConstraintType{constraint::WeldConstraintType::SitePair{"a_x", "b_x", 1}}));
    // std::get throws unless a new connect constraint holds a LinkAnchor, so this also relies on
    // that default.
    const auto& anchor = std::get<constraint::ConnectConstraintType::LinkAnchor>(set.connects[0].connect_type.value);
    EXPECT_EQ(set.connects[0].name, "c_x");
    // link_a is a plain string that starts empty, so it becomes just the suffix. link_b is
    // optional and unset, so it stays unset. The same split holds for joint_a and joint_b of the
    // joint constraint below.
    EXPECT_EQ(anchor.link_a, "_x");
    EXPECT_FALSE(anchor.link_b);
    EXPECT_EQ(set.joints[0].joint_a, "j_x");
    EXPECT_FALSE(set.joints[0].joint_b);

    tendon::TendonSet tendons;
    tendons.joint_tendons.push_back({});
    tendons.joint_tendons[0].name = "t1";
    // Each node pairs a joint name with a number; only the name may change, so 1 and 0.5 are
    // expected again after the run.
    tendons.joint_tendons[0].joints = {{"j1", 1}, {"j2", 0.5f}};
    tendons.joint_tendons.push_back({});
    tendons.joint_tendons[1].joints = {{"j3", 1}};
    modify_name_with_kind(tendons, NameKind::Suffix, "/arm", false);
    EXPECT_EQ(tendons.joint_tendons[0].name, "t1/arm");
    EXPECT_EQ(tendons.joint_tendons[0].joints, (std::vector<tendon::JointTendonNode>{{"j1/arm", 1}, {"j2/arm", 0.5f}}));
    EXPECT_FALSE(tendons.joint_tendons[1].name);
    // The nodes of an unnamed tendon are renamed too, so the missing name must not make the
    // renaming skip the record.
    EXPECT_EQ(tendons.joint_tendons[1].joints[0].joint_name, "j3/arm");
}

}  // namespace
