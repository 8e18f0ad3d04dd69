/*
 * Feeds hand-built joints and transmissions to lower_actuators and checks the actuators and
 * warnings it returns, or the text of the LoadError it throws. Three outcomes are kept apart: a
 * usable transmission gives an actuator, one that cannot drive its joint gives a warning and no
 * actuator, and a malformed one ends the load. Joints that no transmission mentions may get a
 * default motor. The last test takes the same path from URDF text through the whole loader.
 */
#include "support.hpp"

#include <urdf2tsd/actuator.hpp>

namespace {

using namespace urdf2tsd::testing;
using tsd::actuator::Actuator;
using tsd::actuator::ActuatorType;
using urdf2tsd::compile::actuator::lower_actuators;
namespace urdf = urdf2tsd::urdf;

// Sets the name and type and leaves the other fields at their defaults; a test that needs more,
// such as a mimic joint, changes the returned value.
urdf::Joint joint(std::string name, urdf::JointType type = urdf::JointType::Revolute) {
    urdf::Joint out;
    out.name = std::move(name);
    out.type = type;
    return out;
}

// The interface lists come right after the name they belong to, joint side first. A reduction of
// nullopt stands for an absent mechanicalReduction, while leaving the argument out gives 1.
urdf::Transmission simple(std::string name, std::string joint, std::vector<std::string> joint_side, std::string actuator,
                          std::vector<std::string> actuator_side, std::optional<double> reduction = 1.0) {
    return {std::move(name), "transmission_interface/SimpleTransmission", {{std::move(joint), std::move(joint_side)}},
            {{std::move(actuator), std::move(actuator_side), reduction}}};
}

// Only a LoadError is turned into text; another exception type would fail the calling test. The
// joint name list is fixed to j1 and j2.
std::string lower_error(const std::vector<urdf::Joint>& joints, const std::vector<urdf::Transmission>& transmissions) {
    try {
        lower_actuators(joints, transmissions, {"j1", "j2"});
    } catch (const common_compiler::LoadError& failure) {
        return failure.what();
    }
    // Returned when nothing was thrown, so a case that wrongly succeeds shows up as a readable
    // string mismatch.
    return "no error";
}

TEST(UrdfActuators, EveryUnmentionedSingleDofJointGetsAMotorWithAUniqueName) {
    auto mimic = joint("m");
    mimic.mimic = true;
    const std::vector joints{joint("j1"), joint("j2", urdf::JointType::Prismatic), joint("f", urdf::JointType::Fixed), mimic,
                             joint("gone")};
    // The transmission drives j2 but takes the name `j1_motor`, which is the name the default
    // motor of j1 would get. That forces the `_2` suffix checked below.
    const std::vector transmissions{simple("t", "j2", {}, "j1_motor", {}, 2.0)};
    // Of the five joints, `m` is listed here and so is excluded for being a mimic joint, while
    // `gone` is an ordinary revolute joint excluded for not being listed. What remains is j2
    // through its transmission and j1 by default.
    const auto lowered = lower_actuators(joints, transmissions, {"j1", "j2", "m"});
    ASSERT_EQ(lowered.actuators.size(), 2u);
    EXPECT_EQ(lowered.actuators[0].name, "j1_motor");
    // The reduction of 2 becomes the first gear entry. A default motor has no reduction to take
    // over, so its first entry is 1.
    EXPECT_EQ(lowered.actuators[0].gear, (std::array<float, 6>{2, 0, 0, 0, 0, 0}));
    EXPECT_EQ(lowered.actuators[1].name, "j1_motor_2");
    EXPECT_EQ(lowered.actuators[1].target, (tsd::actuator::ActuatorTarget{tsd::actuator::ActuatorTarget::Joint{"j1"}}));
    EXPECT_EQ(lowered.actuators[1].actuator_type, ActuatorType{ActuatorType::Motor{}});
    EXPECT_EQ(lowered.actuators[1].gear, (std::array<float, 6>{1, 0, 0, 0, 0, 0}));
    EXPECT_FALSE(lowered.actuators[1].ctrlrange || lowered.actuators[1].forcerange);
}

TEST(UrdfActuators, InterfacesChooseTheKindAndConflictsWarn) {
    const std::vector joints{joint("j1"), joint("j2")};
    // The interface is written with its `hardware_interface/` prefix here and without it in the
    // cases below; both forms are recognised. The reduction of 50 goes to the gear alone and
    // leaves the position parameters at 1 and 0.
    const auto position = lower_actuators(joints, std::vector{simple("t", "j1", {"hardware_interface/PositionJointInterface"}, "a", {}, 50.0)},
                                          {"j1", "j2"});
    EXPECT_EQ(position.actuators[0].actuator_type,
              (ActuatorType{ActuatorType::Position{{1.0f, 0.0f, tsd::actuator::DampingType::Kv, 0.0f}}}));
    EXPECT_EQ(position.actuators[0].gear[0], 50.0f);
    EXPECT_EQ(position.actuators[0].name, "a");
    EXPECT_TRUE(position.warnings.empty());

    // Both sides declare an interface and they disagree: the effort interface on the joint wins
    // and gives a motor, and the velocity interface on the actuator appears only in the warning.
    const auto conflict = lower_actuators(joints, std::vector{simple("t", "j1", {"EffortJointInterface"}, "a", {"VelocityJointInterface"})},
                                          {"j1", "j2"});
    EXPECT_EQ(conflict.actuators[0].actuator_type, ActuatorType{ActuatorType::Motor{}});
    EXPECT_EQ(conflict.warnings,
              std::vector<std::string>{"URDF transmission `t` (type `transmission_interface/SimpleTransmission`, joints: [j1], "
                                       "actuators: [a], interfaces: [EffortJointInterface, VelocityJointInterface]): joint `j1` "
                                       "first hardwareInterface `EffortJointInterface` conflicts with actuator `a` first "
                                       "hardwareInterface `VelocityJointInterface`; joint-side declaration takes precedence"});

    // With nothing declared on the joint side, the actuator side is used as a fallback, so this
    // gives a velocity actuator but still warns.
    const auto legacy = lower_actuators(joints, std::vector{simple("t", "j1", {}, "a", {"VelocityJointInterface"})}, {"j1", "j2"});
    EXPECT_EQ(legacy.actuators[0].actuator_type, ActuatorType{ActuatorType::Velocity{1.0f}});
    ASSERT_EQ(legacy.warnings.size(), 1u);
    EXPECT_NE(legacy.warnings[0].find("declares no hardwareInterface; actuator `a` first hardwareInterface "
                                      "`VelocityJointInterface` is used only for ROS 1 legacy compatibility"),
              std::string::npos);
}

TEST(UrdfActuators, TransmissionsThatCannotDriveTheirJointOnlyWarn) {
    const std::vector joints{joint("j1"), joint("j2"), joint("fx", urdf::JointType::Fixed),
                             joint("sp", urdf::JointType::Spherical)};
    // Built as a simple transmission and then retyped, so that the type is the only thing that can
    // rule it out.
    urdf::Transmission differential = simple("d", "j2", {}, "x", {});
    differential.type = "transmission_interface/DifferentialTransmission";
    // Five transmissions give four warnings, because `a` and `b` share j1 and are reported
    // together. The indices below rely on the ambiguity warning coming first and the others
    // following in input order.
    const auto lowered = lower_actuators(
        joints, std::vector{simple("a", "j1", {}, "m1", {}), simple("b", "j1", {}, "m2", {}), differential, simple("f", "fx", {}, "m3", {}),
                            simple("s", "sp", {}, "m4", {})},
        {"j1", "j2", "sp"});
    // j1 and j2 could each take a default motor, but being named by a transmission is enough to
    // prevent it, even when that transmission is rejected.
    EXPECT_TRUE(lowered.actuators.empty()) << "referenced joints get no default motor";
    ASSERT_EQ(lowered.warnings.size(), 4u);
    EXPECT_EQ(lowered.warnings[0],
              "URDF SimpleTransmissions [`a` (type `transmission_interface/SimpleTransmission`, actuator `m1`, interfaces []), "
              "`b` (type `transmission_interface/SimpleTransmission`, actuator `m2`, interfaces [])] all target joint `j1`; "
              "the target is ambiguous, so no actuator was generated");
    EXPECT_EQ(lowered.warnings[1], "URDF transmission `d` has unsupported type `transmission_interface/DifferentialTransmission` "
                                   "(joints: [j2], actuators: [x], interfaces: []); no actuator was generated");
    EXPECT_NE(lowered.warnings[2].find("targets Fixed joint `fx`, which has zero DoF"), std::string::npos);
    EXPECT_NE(lowered.warnings[3].find("targets Spherical multi-DoF joint `sp`"), std::string::npos);
}

TEST(UrdfActuators, MalformedTransmissionsEndTheLoad) {
    const std::vector joints{joint("j1"), joint("j2")};
    // Shared start of the messages about transmission `t` between j1 and `a`; cases with another
    // name or joint spell theirs out.
    const std::string context = "URDF transmission `t` (type `transmission_interface/SimpleTransmission`, joints: [j1], actuators: [a], interfaces: [])";
    urdf::Transmission two_joints = simple("t", "j1", {}, "a", {});
    two_joints.joints.push_back({"j2", {}});
    // The reductions 1e-50 and 1e39 are finite, non-zero doubles, but as floats the first becomes
    // 0 and the second, above the maximum of about 3.4e38, becomes infinite. The check therefore
    // has to be made after narrowing. A name of blanks counts as empty and is shown as `<empty>`.
    const std::pair<std::vector<urdf::Transmission>, std::string> cases[] = {
        {{simple("  ", "j1", {}, "a", {})},
         "URDF transmission `<empty>` (type `transmission_interface/SimpleTransmission`, joints: [j1], actuators: [a], "
         "interfaces: []) is missing a non-empty transmission name"},
        {{simple("t", "nope", {}, "a", {})}, "URDF transmission `t` (type `transmission_interface/SimpleTransmission`, joints: "
                                             "[nope], actuators: [a], interfaces: []) has unknown joint reference `nope`"},
        {{simple("t", "j1", {}, "a", {}, std::nullopt)}, context + " actuator `a` is missing mechanicalReduction"},
        {{simple("t", "j1", {}, "a", {}, 1e-50)},
         context + " actuator `a` has invalid mechanicalReduction `0.00000000000000000000000000000000000000000000000001`; reduction must be finite and non-zero at simulation precision"},
        {{simple("t", "j1", {}, "a", {}, 1e39)},
         context + " actuator `a` has invalid mechanicalReduction `1000000000000000000000000000000000000000`; reduction must be finite and non-zero at simulation precision"},
        {{two_joints}, "URDF transmission `t` (type `transmission_interface/SimpleTransmission`, joints: [j1, j2], actuators: [a], "
                       "interfaces: []) expected exactly 1 joint and 1 actuator, found 2 joints and 1 actuators"},
        {{simple("t", "j1", {}, "a", {}), simple("u", "j2", {}, "a", {})},
         "URDF actuator name `a` is duplicated in emitted transmissions: first source " + context +
             "; current source URDF transmission `u` (type `transmission_interface/SimpleTransmission`, joints: [j2], actuators: [a], interfaces: [])"},
    };
    for (const auto& [transmissions, message] : cases) EXPECT_EQ(lower_error(joints, transmissions), message);
    // Duplicate joint names are refused even when there are no transmissions to look them up.
    EXPECT_EQ(lower_error({joint("j1"), joint("j1")}, {}), "URDF joint name `j1` is duplicated");
}

TEST(UrdfActuators, TransmissionsAreReadFromTheFile) {
    // The transmission already mentions `j`, so the single actuator must be `servo`, with no
    // default motor beside it.
    const tsd::World world = load(robot(R"(<link name="a"/><link name="b"/>
        <joint name="j" type="revolute"><parent link="a"/><child link="b"/></joint>
        <transmission name="t"><type>transmission_interface/SimpleTransmission</type>
          <joint name="j"><hardwareInterface>hardware_interface/PositionJointInterface</hardwareInterface></joint>
          <actuator name="servo"><mechanicalReduction>50</mechanicalReduction></actuator></transmission>)"));
    ASSERT_EQ(world.actuators.size(), 1u);
    EXPECT_EQ(world.actuators[0].name, "servo");
    EXPECT_EQ(world.actuators[0].gear[0], 50.0f);
}

}  // namespace
