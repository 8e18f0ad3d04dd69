/*
 * Checks how physics joints are recognised by type name and read into records. The first test
 * covers the name rule alone and then on a stage, the second compares whole records and the
 * entries left in the context, and the third lists inputs that throw UsdError. Values are expected
 * as authored, even where they make little sense for the kind of joint.
 */
#include "memory_usd_stage.hpp"
#include "tarquen_usd_scene/error.hpp"
#include "tarquen_usd_scene/schema/joint.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace tarquen_usd_scene {
namespace {

// Sets just the kind and the path, so every other field keeps its default and a test has to spell
// out only what the prim authors.
UsdPhysicsJoint joint(UsdPhysicsJointKind kind, std::string path) {
    UsdPhysicsJoint out;
    out.kind = std::move(kind);
    out.path = std::move(path);
    return out;
}

// The first prims are readable joints, the next group holds one fault each, and the last four
// probe the type name rule.
const char* const joints = R"(
def PhysicsJoint "Free"
{
}
def PhysicsFixedJoint "Fixed" (
    prepend apiSchemas = ["PhysicsArticulationRootAPI"]
)
{
    rel physics:body0 = </A>
    rel physics:body1
    float physics:lowerLimit = -1
    float physics:upperLimit = 1
    point3f physics:localPos0 = (1, 2, 3)
    quatf physics:localRot0 = (0, 0, 0, 2)
    uniform token physics:axis = "Y"
    bool physics:jointEnabled = 0
    bool physics:excludeFromArticulation = 1
    bool physics:collisionEnabled = 0
    float physics:breakForce = 100
    float physics:breakTorque = inf
}
def PhysicsRevoluteJoint "Revolute" (
    prepend apiSchemas = ["PhysicsDriveAPI:angular"]
)
{
    float physics:coneAngle0Limit = 45
    float drive:angular:physics:stiffness = 10
    float physics:breakTorque = 5
    double physics:breakForce = nan
}
def PhysicsCustomJoint "Custom" (
    prepend apiSchemas = ["PhysicsLimitAPI:x"]
)
{
    float limit:x:physics:low = 1
    string physics:axis = "Z"
}
def PhysicsRevoluteJoint "TwoBodies"
{
    rel physics:body0 = [</A>, </B>]
}
def PhysicsRevoluteJoint "LowerAxis"
{
    uniform token physics:axis = "z"
}
def PhysicsRevoluteJoint "NumberAxis"
{
    float physics:axis = 1
}
def PhysicsRevoluteJoint "BadDrive" (
    prepend apiSchemas = ["PhysicsDriveAPI:"]
)
{
}
def Xform "Xform" {}
def PhysicsRevolutejoint "Case" {}
def "Untyped" {}
def PhysicsJointJoint "Long" {}
)";

TEST(Joint, KindsFromTypeNames) {
    EXPECT_EQ(joint_kind_from_type_name("PhysicsJoint"), UsdPhysicsJointKind{joint_kind::Free{}});
    EXPECT_EQ(joint_kind_from_type_name("PhysicsDistanceJoint"), UsdPhysicsJointKind{joint_kind::Distance{}});
    // An unfamiliar name that begins with Physics and ends with Joint is still a joint, and keeps
    // its full type name.
    EXPECT_EQ(joint_kind_from_type_name("PhysicsCustomJoint"), UsdPhysicsJointKind{joint_kind::Unknown{"PhysicsCustomJoint"}});
    // The three rejected names have a cut-off ending, an extra letter after it and a lower-case j,
    // so the match is exact and case-sensitive.
    EXPECT_FALSE(joint_kind_from_type_name("PhysicsJoin"));
    EXPECT_FALSE(joint_kind_from_type_name("PhysicsJointX"));
    EXPECT_FALSE(joint_kind_from_type_name("Physicsjoint"));
    const auto stage = testing::usd_stage_of(joints);
    // A prim that does not exist behaves like one of the wrong type: both calls say no and nothing
    // throws.
    for (const char* prim : {"/Xform", "/Case", "/Untyped", "/Missing"}) {
        UsdSchemaReadContext context;
        EXPECT_FALSE(UsdPhysicsJoint::exists(stage, prim)) << prim;
        EXPECT_FALSE(UsdPhysicsJoint::read(stage, prim, context)) << prim;
    }
    // PhysicsJointJoint meets the prefix and suffix rule, so it counts as a joint.
    EXPECT_TRUE(UsdPhysicsJoint::exists(stage, "/Long"));
}

TEST(Joint, RecordsAsAuthoredWithDefaults) {
    const auto stage = testing::usd_stage_of(joints);
    UsdSchemaReadContext context;
    const auto free = UsdPhysicsJoint::read(stage, "/Free", context);
    ASSERT_TRUE(free);
    // With nothing authored, the record equals the defaults plus kind and path.
    EXPECT_EQ(*free, joint(joint_kind::Free{}, "/Free"));

    const auto fixed = UsdPhysicsJoint::read(stage, "/Fixed", context);
    ASSERT_TRUE(fixed);
    auto expected = joint(joint_kind::Fixed{}, "/Fixed");
    // body1 is authored without targets and reads as unset, the same as if it were missing, so it
    // is not listed here.
    expected.body0 = "/A";
    expected.local_pos0 = {1, 2, 3};
    // The rotation has length 2 and is kept that way; reading does not normalise it.
    expected.local_rot0 = {0, 0, 0, 2};
    expected.axis = UsdPhysicsJointAxis::Y;
    // Limits and axis are kept on a fixed joint too, as reading does not filter attributes by
    // kind.
    expected.lower_limit = -1;
    expected.upper_limit = 1;
    expected.joint_enabled = false;
    expected.exclude_from_articulation = true;
    expected.collision_enabled = false;
    // The joint itself applies PhysicsArticulationRootAPI, so it carries a nested articulation
    // with the joint's own path and otherwise default contents.
    expected.articulation.emplace().path = "/Fixed";
    EXPECT_EQ(*fixed, expected);

    const auto revolute = UsdPhysicsJoint::read(stage, "/Revolute", context);
    ASSERT_TRUE(revolute);
    // A cone angle on a revolute joint is likewise kept.
    EXPECT_EQ(revolute->cone_angle0_limit, 45.0);
    ASSERT_EQ(revolute->drives.size(), 1u);
    EXPECT_EQ(revolute->drives[0].stiffness, 10.0);

    const auto custom = UsdPhysicsJoint::read(stage, "/Custom", context);
    ASSERT_TRUE(custom);
    EXPECT_EQ(custom->kind, UsdPhysicsJointKind{joint_kind::Unknown{"PhysicsCustomJoint"}});
    // The axis was authored as a string instead of a token and is still accepted.
    EXPECT_EQ(custom->axis, UsdPhysicsJointAxis::Z);
    // The missing high bound stays empty and is not filled with a number.
    EXPECT_EQ(custom->limits, (std::vector<UsdPhysicsLimitApi>{{"x", 1.0, std::nullopt}}));

    // Finite break values only: 100 on /Fixed, 5 on /Revolute; inf and nan record nothing.
    std::vector<std::string> recorded;
    for (const auto& e : context.entries()) recorded.push_back(e.prim_path + " " + e.schema + " " + e.attribute);
    EXPECT_EQ(recorded, (std::vector<std::string>{"/Fixed PhysicsJoint physics:breakForce",
                                                  "/Revolute PhysicsJoint physics:breakTorque"}));
    // Read after the entries were compared. A numeric axis counts as unset, whereas text with a
    // wrong letter throws, as /LowerAxis shows below.
    const auto number_axis = UsdPhysicsJoint::read(stage, "/NumberAxis", context);
    ASSERT_TRUE(number_axis);
    EXPECT_FALSE(number_axis->axis);
}

// Each prim has one fault, and the message must name the place: the relationship, the attribute or
// the applied schema.
TEST(Joint, Failures) {
    const auto stage = testing::usd_stage_of(joints);
    // Two targets on a body relationship are refused instead of taking the first. The drive error
    // is the one thrown by the drive list, passed through the joint read unchanged.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/TwoBodies", "joint relationship /TwoBodies.physics:body0 has 2 targets; expected zero or one"},
        {"/LowerAxis", "invalid physics joint axis \"z\" on /LowerAxis.physics:axis; expected X, Y, or Z"},
        {"/BadDrive", "multiple-apply API schema PhysicsDriveAPI: on prim /BadDrive has empty instance name"},
    };
    for (const auto& [prim, message] : cases) {
        UsdSchemaReadContext context;
        try {
            UsdPhysicsJoint::read(stage, prim, context);
            ADD_FAILURE() << prim;
        } catch (const UsdError& e) {
            EXPECT_EQ(std::string(e.what()), message);
        }
    }
}

}  // namespace
}  // namespace tarquen_usd_scene
