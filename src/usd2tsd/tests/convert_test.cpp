/*
 * Builds small scenes in memory, converts them and checks the resulting world, diagnostics or
 * error text. A typical test adds bodies and joints to a MemoryUsdScene, adjusts the returned
 * records and passes the scene to run, while error_of gives the message of a conversion that
 * fails. Tables of cases cover rules with many variants, and each case gets a fresh scene so that
 * nothing carries over. Expected numbers show the unit changes, chiefly degrees to radians, and
 * the expected texts fix the wording and order of the messages.
 */
#include "test_support/usd/memory_usd_scene.hpp"
#include "usd2tsd/convert.hpp"
#include "usd2tsd/error.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using usd2tsd::testing::MemoryUsdScene;
namespace tus = tarquen_usd_scene;
namespace tsd = tarquen_scene_descriptor;
namespace kind = tarquen_usd_scene::joint_kind;
// An unlimited side of a joint's range is expressed as infinity.
constexpr float kInf = std::numeric_limits<float>::infinity();

using usd2tsd::testing::run;

using usd2tsd::testing::error_of;

// Returns a reference into the world, so the world must outlive it. The link must exist, and at()
// throws if it has no joint.
const tsd::multibody::Joint& joint_of(const tsd::World& world, std::string_view link) {
    return world.hierarchy.find_link(link)->joints.at(0);
}
// A joint of a world that dies at the end of the statement would dangle.
const tsd::multibody::Joint& joint_of(tsd::World&& world, std::string_view link) = delete;

TEST(UsdConvert, BodiesSortByPathEachWithAnUnnamedFreeJoint) {
    MemoryUsdScene scene;
    // Added in reverse, so the order checked below must come from sorting.
    scene.body("/b");
    scene.body("/a");
    const auto world = run(scene).world;
    ASSERT_EQ(world.hierarchy.bodies.size(), 2u);
    EXPECT_EQ(world.hierarchy.bodies[0].link.name, "/a");
    EXPECT_EQ(world.hierarchy.bodies[1].link.name, "/b");
    // A default FreeJoint has no name, which tells a floating body without any joint from one
    // whose free joint was authored.
    for (const auto& body : world.hierarchy.bodies) EXPECT_EQ(body.free, tsd::multibody::FreeJoint{});
    EXPECT_EQ(world.source_path, std::filesystem::path("scene.usda"));
}

TEST(UsdConvert, FreeJointRules) {
    struct Case {
        const char* name;
        void (*author)(MemoryUsdScene&);
        // Empty means the body must not float: it is kinematic or held by a joint to the world.
        std::optional<tsd::multibody::FreeJoint> free;
    };
    const Case cases[] = {
        {"kinematic", [](MemoryUsdScene& s) { s.body("/a").kinematic_enabled = true; }, std::nullopt},
        {"revolute to world", [](MemoryUsdScene& s) { s.body("/a"); s.joint("/j", kind::Revolute{}, std::nullopt, "/a"); },
         std::nullopt},
        {"generic joint names the free joint",
         [](MemoryUsdScene& s) { s.body("/a"); s.joint("/j", kind::Free{}, std::nullopt, "/a"); },
         tsd::multibody::FreeJoint{"/j", 0, 0}},
    };
    for (const auto& c : cases) {
        MemoryUsdScene scene;
        c.author(scene);
        // The case's name is printed on failure, since the loop alone would not show which row
        // broke.
        EXPECT_EQ(run(scene).world.hierarchy.bodies.at(0).free, c.free) << c.name;
    }
}

TEST(UsdConvert, RevoluteToWorldGetsAMotorWithoutRanges) {
    MemoryUsdScene scene;
    scene.body("/a");
    scene.joint("/j", kind::Revolute{}, std::nullopt, "/a");
    const auto world = run(scene).world;
    ASSERT_EQ(world.actuators.size(), 1u);
    const auto& actuator = world.actuators[0];
    EXPECT_EQ(actuator.name, "/j_actuator");
    // Without a drive there is no stiffness or damping to follow, so the joint gets a plain motor.
    // With no limits and no maximum force, both of its ranges stay unset.
    EXPECT_TRUE(std::holds_alternative<tsd::actuator::ActuatorType::Motor>(actuator.actuator_type.value));
    EXPECT_FALSE(actuator.ctrlrange);
    EXPECT_FALSE(actuator.forcerange);
    const auto& joint = joint_of(world, "/a");
    EXPECT_EQ(joint.type_, tsd::multibody::JointType::Revolute);
    // Nothing but the joint's kind and its bodies was set, so the axis and the friction damping
    // here are the defaults.
    EXPECT_EQ(joint.axis, Eigen::Vector3f(1, 0, 0));
    EXPECT_EQ(joint.friction_damping, (tsd::force::ImpedanceDamping{100.0f, 32.0f}));
}

TEST(UsdConvert, GravityAndTimeStep) {
    struct Case {
        std::string up_axis;
        std::optional<std::array<double, 3>> direction;
        std::optional<double> magnitude;
        std::optional<double> rate;
        std::optional<std::array<float, 3>> gravity;
        float timestep;
        // Rows that omit this last field are measured in metres, so their default magnitude is
        // 9.81.
        std::optional<double> meters_per_unit = 1.0;
    };
    constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
    // A zero-length direction falls back to the up axis, while (0, 0, -2) is scaled to unit length
    // and wins over the up axis Y. The unknown axis "up" acts as Y. At 0.3 metres per unit the
    // default becomes 9.81 / 0.3 = 32.7. A unit size of 0 is unusable and counts as centimetres,
    // giving 981.
    const Case cases[] = {
        {"Z", std::nullopt, 9.81, std::nullopt, std::array<float, 3>{0, 0, -9.81f}, 0.01f},
        {"Z", std::array<double, 3>{0, 0, 0}, 9.81, 0.0, std::array<float, 3>{0, 0, -9.81f}, 0.01f},
        {"Y", std::array<double, 3>{0, 0, -2}, 9.81, 120.0, std::array<float, 3>{0, 0, -9.81f}, 1.0f / 120.0f},
        {"X", std::nullopt, 2.0, std::nullopt, std::array<float, 3>{-2, 0, 0}, 0.01f},
        {"up", std::nullopt, 2.0, std::nullopt, std::array<float, 3>{0, -2, 0}, 0.01f},
        // Without a usable magnitude: Earth gravity in the stage's units.
        {"Z", std::nullopt, std::nullopt, std::nullopt, std::array<float, 3>{0, 0, -9.81f}, 0.01f},
        {"Y", std::nullopt, std::nullopt, std::nullopt, std::array<float, 3>{0, -981, 0}, 0.01f, 0.01},
        {"Y", std::nullopt, std::nullopt, std::nullopt, std::array<float, 3>{0, -981, 0}, 0.01f, std::nullopt},
        {"Z", std::array<double, 3>{1, 0, 0}, std::nullopt, std::nullopt, std::array<float, 3>{9.81f / 0.3f, 0, 0}, 0.01f, 0.3},
        {"Z", std::nullopt, -1.0, std::nullopt, std::array<float, 3>{0, 0, -9.81f}, 0.01f},
        {"Z", std::nullopt, kNan, std::nullopt, std::array<float, 3>{0, 0, -981}, 0.01f, 0.0},
    };
    for (const auto& c : cases) {
        MemoryUsdScene scene;
        scene.scene_data.up_axis = c.up_axis;
        scene.scene_data.meters_per_unit = c.meters_per_unit;
        scene.scene_data.physics_scene = tus::UsdPhysicsScene{c.direction, c.magnitude, c.rate};
        const auto world = run(scene).world;
        ASSERT_EQ(world.simulate_option.gravity.has_value(), c.gravity.has_value()) << c.up_axis;
        if (c.gravity) {
            // The tolerance absorbs the rounding of the division by the unit size and of the cast
            // to float.
            for (int i = 0; i < 3; ++i) EXPECT_NEAR((*world.simulate_option.gravity)[i], (*c.gravity)[i], 1e-4) << i;
        }
        EXPECT_FLOAT_EQ(world.simulate_option.timestep, c.timestep);
    }
    // An up axis alone sets no gravity; a physics scene has to exist.
    MemoryUsdScene without_scene;
    without_scene.scene_data.up_axis = "Y";
    EXPECT_FALSE(run(without_scene).world.simulate_option.gravity);
}

TEST(UsdConvert, MassInertiaAndPrincipalAxes) {
    using Mass = tus::UsdPhysicsMass;
    struct Case {
        Mass mass;
        std::optional<float> expected_mass;
        // A centre of mass is kept even when the mass beside it is rejected, as the first row
        // shows with a mass of 0.
        bool has_pos;
        std::optional<Eigen::Vector3f> diag;
        std::optional<Eigen::Quaternionf> orientation;
    };
    const auto q = [](double w, double x, double y, double z) { return std::array<double, 4>{w, x, y, z}; };
    // The second row has one zero moment, which discards all three. The third has a zero
    // quaternion, which becomes the identity, and the last a quaternion of length 2, which is
    // brought to unit length.
    const Case cases[] = {
        {{0.0, std::nullopt, std::array<double, 3>{1, 2, 3}, std::nullopt, std::nullopt}, std::nullopt, true, std::nullopt,
         std::nullopt},
        {{-1.0, std::nullopt, std::nullopt, std::array<double, 3>{1, 0, 1}, std::nullopt}, std::nullopt, false,
         std::nullopt, std::nullopt},
        {{2.0, std::nullopt, std::nullopt, std::array<double, 3>{1, 2, 3}, q(0, 0, 0, 0)}, 2.0f, false,
         Eigen::Vector3f(1, 2, 3), Eigen::Quaternionf::Identity()},
        {{2.0, std::nullopt, std::nullopt, std::array<double, 3>{1, 2, 3}, q(0, 0, 0, 2)}, 2.0f, false,
         Eigen::Vector3f(1, 2, 3), Eigen::Quaternionf(0, 0, 0, 1)},
    };
    for (const auto& c : cases) {
        MemoryUsdScene scene;
        scene.body("/a").mass = c.mass;
        const auto compiled = run(scene);
        const auto& inertia = compiled.world.hierarchy.bodies.at(0).link.inertial;
        EXPECT_EQ(inertia.mass, c.expected_mass);
        EXPECT_EQ(inertia.pos.has_value(), c.has_pos);
        EXPECT_EQ(inertia.diag_inertia, c.diag);
        // This has to be an ASSERT, because the orientation is dereferenced below.
        ASSERT_EQ(inertia.orientation.has_value(), c.orientation.has_value());
        if (c.orientation) {
            EXPECT_TRUE(inertia.orientation->isApprox(*c.orientation));
        }
    }
}

TEST(UsdConvert, ScaleNeverEntersAChildPose) {
    MemoryUsdScene scene;
    scene.body("/p");
    scene.body("/c", {2, 0, 0});
    scene.matrices["/p"] = usd_reader::Matrix4d::Identity() * 2.0;
    // Doubling the identity also doubles the homogeneous corner, which has to be 1 again for a
    // plain scale by 2.
    scene.matrices["/p"](3, 3) = 1.0;
    // The joint's position on the parent is in the parent's scaled coordinates.
    scene.joint("/j", kind::Fixed{}, "/p", "/c").local_pos0 = {1, 0, 0};
    const auto compiled = run(scene);
    const auto& world = compiled.world;
    ASSERT_EQ(world.hierarchy.bodies.size(), 1u);
    // The child lies at x = 2 in the world and the parent at the origin, so the offset is 2.
    // Dividing by the parent's scale would give 1.
    EXPECT_TRUE(world.hierarchy.bodies[0].link.children.at(0).local_translation.isApprox(Eigen::Vector3f(2, 0, 0)));
    // A fixed joint makes the link a child but adds no joint to it.
    EXPECT_TRUE(world.hierarchy.bodies[0].link.children[0].joints.empty());
    // Position 1 on the parent scaled by 2 is x = 2 in the world, exactly where the child is, so
    // no mismatch of the frames is reported.
    EXPECT_TRUE(compiled.diagnostics.unsupported().features.empty());
}

TEST(UsdConvert, FilteredPairToAColliderIsDroppedWithItsDiagnostic) {
    MemoryUsdScene scene;
    // The first target is no rigid body and the second is one, so a single list shows both
    // outcomes.
    scene.body("/b").filtered_pairs = tus::UsdPhysicsFilteredPairs{{"/collider", "/a"}};
    scene.body("/a");
    const auto compiled = run(scene);
    // The pair was authored on /b with target /a, yet it is stored with the smaller path first.
    EXPECT_EQ(compiled.world.collision_ignores.link_pairs, (std::vector<std::array<std::string, 2>>{{"/a", "/b"}}));
    EXPECT_EQ(compiled.diagnostics.unsupported().details.begin()->first,
              "PhysicsFilteredPairsAPI.filteredPairs in scene.usda#/b, collision- and articulation-level filtered "
              "pairs cannot be represented by TSD link pairs");
}

TEST(UsdConvert, ReversedRevoluteNegatesTheAxisAndKeepsLimits) {
    MemoryUsdScene scene;
    scene.body("/p");
    scene.body("/c");
    // Fixing /p to the world makes it the parent, so /j has to be followed from its body1 to its
    // body0.
    scene.joint("/jw", kind::Fixed{}, std::nullopt, "/p");
    auto& joint = scene.joint("/j", kind::Revolute{}, "/c", "/p");  // the child /c is body0
    joint.axis = tus::UsdPhysicsJointAxis::Z;
    joint.lower_limit = -90.0;
    joint.upper_limit = 45.0;
    const auto world = run(scene).world;
    const auto& tree = joint_of(world, "/c");
    // The joint is followed against its authored direction, which turns Z into -Z.
    EXPECT_EQ(tree.axis, Eigen::Vector3f(0, 0, -1));
    // The limits change unit but are neither swapped nor negated: -90 and 45 degrees become
    // -1.5708 and 0.7854 rad.
    EXPECT_FLOAT_EQ(tree.pos_limit.lower, -1.5707963f);
    EXPECT_FLOAT_EQ(tree.pos_limit.upper, 0.78539815f);
}

TEST(UsdConvert, LimitsFromAbove1e29CountAsUnauthored) {
    MemoryUsdScene scene;
    scene.body("/s");
    auto& joint = scene.joint("/j", kind::Prismatic{}, std::nullopt, "/s");
    joint.lower_limit = -2.0;
    // A huge finite value stands for no limit and must come out as infinity, while the lower side
    // keeps its own value.
    joint.upper_limit = 1e30;
    const auto compiled = run(scene);
    const auto& tree = joint_of(compiled.world, "/s");
    EXPECT_EQ(tree.type_, tsd::multibody::JointType::Slide);
    // Sliding limits are lengths, so no conversion from degrees applies.
    EXPECT_FLOAT_EQ(tree.pos_limit.lower, -2.0f);
    EXPECT_EQ(tree.pos_limit.upper, kInf);
}

TEST(UsdConvert, ChildSideLocalRotationTurnsTheAxis) {
    MemoryUsdScene scene;
    scene.body("/a");
    auto& joint = scene.joint("/j", kind::Revolute{}, std::nullopt, "/a");
    joint.local_rot1 = {2, 0, 0, 2};  // 90 degrees about Z, not unit
    joint.local_pos1 = {0.1, 0, 0};
    const auto compiled = run(scene);
    const auto& tree = joint_of(compiled.world, "/a");
    // A turn of 90 degrees about Z takes the default axis X to Y. It works with the quaternion (2,
    // 0, 0, 2) because that is normalised first.
    EXPECT_TRUE(tree.axis.isApprox(Eigen::Vector3f(0, 1, 0), 1e-6f));
    EXPECT_TRUE(tree.pos.isApprox(Eigen::Vector3f(0.1f, 0, 0)));
    // The body sits at the world's origin, where the world's frame is; its
    // own frame says otherwise, so the world's frame places it.
    const auto& link = compiled.world.hierarchy.bodies.at(0).link;
    // The link's pose is the inverse of its joint frame, since that frame has to land on the
    // world's. The rotation is therefore -90 degrees about Z, and the offset (0.1, 0, 0) becomes
    // (0, 0.1, 0).
    EXPECT_TRUE(link.local_rotation.isApprox(Eigen::Quaternionf(Eigen::AngleAxisf(-1.5707963f, Eigen::Vector3f::UnitZ()))));
    EXPECT_TRUE(link.local_translation.isApprox(Eigen::Vector3f(0, 0.1f, 0)));
    // The body was authored at the origin, so its pose there disagrees with the joint. The
    // conversion goes on and counts the disagreement once.
    EXPECT_EQ(compiled.diagnostics.unsupported().features.at("mismatched joint frames"), 1u);
    EXPECT_EQ(compiled.diagnostics.unsupported().details.begin()->first,
              "mismatched joint frames in scene.usda#/j, its frames on the two bodies are 0.1 apart and 1.57 rad "
              "turned; /a is placed by the frame on the world");
}

TEST(UsdConvert, LimitsAndDrives) {
    MemoryUsdScene scene;
    scene.body("/r");
    scene.body("/s");
    auto& revolute = scene.joint("/jr", kind::Revolute{}, std::nullopt, "/r");
    revolute.lower_limit = -90.0;
    revolute.upper_limit = 90.0;
    // The last two numbers are damping 10 and stiffness 100, and the 50 is the maximum force.
    revolute.drives.push_back({"angular", std::nullopt, 50.0, std::nullopt, std::nullopt, 10.0, 100.0});
    auto& prismatic = scene.joint("/js", kind::Prismatic{}, std::nullopt, "/s");
    prismatic.drives.push_back({"linear", "force", std::nullopt, std::nullopt, std::nullopt, 10.0, 100.0});
    const auto world = run(scene).world;
    EXPECT_FLOAT_EQ(joint_of(world, "/r").pos_limit.lower, -1.5707963f);
    EXPECT_FLOAT_EQ(joint_of(world, "/r").pos_limit.upper, 1.5707963f);
    ASSERT_EQ(world.actuators.size(), 2u);
    const auto& angular = std::get<tsd::actuator::ActuatorType::Position>(world.actuators[0].actuator_type.value).value;
    // Per degree becomes per radian by the factor 180 / pi: stiffness 100 gives 5729.58 and
    // damping 10 gives 572.958.
    EXPECT_NEAR(angular.kp, 5729.58, 0.01);
    EXPECT_NEAR(angular.damping_value, 572.958, 0.001);
    ASSERT_TRUE(world.actuators[0].ctrlrange);
    // The control range repeats the joint's limits in radians, and the maximum force of 50 becomes
    // the symmetric range -50 to 50.
    EXPECT_FLOAT_EQ(world.actuators[0].ctrlrange->lower, -1.5707963f);
    EXPECT_FLOAT_EQ(world.actuators[0].ctrlrange->upper, 1.5707963f);
    EXPECT_EQ(world.actuators[0].forcerange, (tsd::physics::Range{-50.0f, 50.0f}));
    const auto& linear = std::get<tsd::actuator::ActuatorType::Position>(world.actuators[1].actuator_type.value).value;
    // A linear drive has no angle in its units, so its gains pass through unchanged.
    EXPECT_FLOAT_EQ(linear.kp, 100.0f);
    EXPECT_FLOAT_EQ(linear.damping_value, 10.0f);
    // The sliding joint has no limits, so there is nothing to take a control range from.
    EXPECT_FALSE(world.actuators[1].ctrlrange);
}

TEST(UsdConvert, DriveOnTheWrongKindIsCountedAndTheJointKeepsAMotor) {
    MemoryUsdScene scene;
    scene.body("/s");
    auto& joint = scene.joint("/j", kind::Prismatic{}, std::nullopt, "/s");
    // An angular drive can't act on a sliding joint, so its gains must not reach the actuator.
    joint.drives.push_back({"angular", std::nullopt, std::nullopt, std::nullopt, std::nullopt, 10.0, 100.0});
    const auto compiled = run(scene);
    EXPECT_TRUE(std::holds_alternative<tsd::actuator::ActuatorType::Motor>(compiled.world.actuators.at(0).actuator_type.value));
    // The total of 3 is the drive itself plus its two authored values; the fields left empty are
    // not counted.
    EXPECT_EQ(*compiled.diagnostics.unsupported().warning_message(),
              "unsupported USD features ignored: total=3\n"
              "  - unsupported PhysicsDriveAPI:angular=1\n"
              "  - unsupported drive:angular:physics:damping=1\n"
              "  - unsupported drive:angular:physics:stiffness=1");
}

TEST(UsdConvert, SphericalConeLimitsAndAmbiguityFreeRoot) {
    MemoryUsdScene scene;
    scene.body("/z");
    scene.body("/a");
    // The body with the later path is body0, so the root checked below follows from the joint's
    // direction and not from path order.
    auto& joint = scene.joint("/j", kind::Spherical{}, "/z", "/a");
    joint.cone_angle0_limit = 45.0;
    joint.cone_angle1_limit = 30.0;
    const auto compiled = run(scene);
    ASSERT_EQ(compiled.world.hierarchy.bodies.size(), 1u);
    EXPECT_EQ(compiled.world.hierarchy.bodies[0].link.name, "/z");
    const auto& ball = joint_of(compiled.world, "/a");
    EXPECT_EQ(ball.type_, tsd::multibody::JointType::Ball);
    // The ball joint is left unnamed although the joint it comes from has the path /j.
    EXPECT_FALSE(ball.name);
    // Of the cone angles 45 and 30 degrees the smaller one is used on both sides: 30 degrees is
    // 0.5236 rad.
    EXPECT_FLOAT_EQ(ball.pos_limit.lower, -0.5235988f);
    EXPECT_FLOAT_EQ(ball.pos_limit.upper, 0.5235988f);
    // With just one body that is nobody's child, the root is clear and no message is produced.
    EXPECT_FALSE(compiled.diagnostics.unsupported().warning_message());
}

// The walk meets an already-placed child as a visited node, so two joints
// naming one child from two floating parents chain into one tree.
TEST(UsdConvert, TwoJointsMakingOneBodyAChildChainIntoATree) {
    MemoryUsdScene scene;
    scene.body("/a");
    scene.body("/b");
    scene.body("/c");
    scene.joint("/j1", kind::Revolute{}, "/a", "/b");
    // Both joints name /b as body1, so /a and /c each look like a root of the same group.
    scene.joint("/j2", kind::Revolute{}, "/c", "/b");
    const auto compiled = run(scene);
    ASSERT_EQ(compiled.world.hierarchy.bodies.size(), 1u);
    const auto& root = compiled.world.hierarchy.bodies[0].link;
    // Of the two candidates, /a comes first by path and is chosen.
    EXPECT_EQ(root.name, "/a");
    ASSERT_EQ(root.children.size(), 1u);
    EXPECT_EQ(root.children[0].name, "/b");
    ASSERT_EQ(root.children[0].children.size(), 1u);
    // The walk reaches /c from /b through /j2, against that joint's direction, so /c becomes a
    // grandchild and not a second root.
    EXPECT_EQ(root.children[0].children[0].name, "/c");
    EXPECT_EQ(*root.children[0].children[0].joints.at(0).name, "/j2");
    // The choice between /a and /c is reported once for the whole group.
    EXPECT_EQ(compiled.diagnostics.unsupported().features.at("ambiguous floating joint root"), 1u);
}

TEST(UsdConvert, ErrorTexts) {
    struct Case {
        const char* text;
        // Captureless lambdas convert to this function pointer, so each row holds the code that
        // builds its own faulty scene.
        void (*author)(MemoryUsdScene&);
    };
    const Case cases[] = {
        {"scene.usda: joint /j target /x is not a collected rigid body",
         [](MemoryUsdScene& s) { s.body("/a"); s.joint("/j", kind::Revolute{}, "/x", "/a"); }},
        {"scene.usda: joint /j has world/world endpoints",
         [](MemoryUsdScene& s) { s.joint("/j", kind::Revolute{}, std::nullopt, std::nullopt); }},
        {"scene.usda: joint /j has identical endpoints /a",
         [](MemoryUsdScene& s) { s.body("/a"); s.joint("/j", kind::Revolute{}, "/a", "/a"); }},
        {"scene.usda: enabled excluded joint /j must be PhysicsFixedJoint, found PhysicsRevoluteJoint",
         [](MemoryUsdScene& s) {
             s.body("/a");
             // Excluding a joint from the articulation is accepted for a fixed joint, which can
             // become a weld; a revolute one is an error.
             s.joint("/j", kind::Revolute{}, std::nullopt, "/a").exclude_from_articulation = true;
         }},
        {"scene.usda: joint /j2 forms a residual non-excluded cycle",
         [](MemoryUsdScene& s) {
             s.body("/a");
             s.body("/b");
             s.body("/c");
             s.joint("/j1", kind::Revolute{}, "/a", "/b");
             s.joint("/j2", kind::Revolute{}, "/b", "/c");
             // The third joint closes the ring /a, /b, /c, and none of the three is excluded, so
             // there is no place to cut it.
             s.joint("/j3", kind::Revolute{}, "/c", "/a");
         }},
        // A second joint from the world to a body closes a loop at the body.
        {"scene.usda: joint /j2 forms a residual non-excluded cycle",
         [](MemoryUsdScene& s) {
             s.body("/b");
             s.joint("/j1", kind::Revolute{}, std::nullopt, "/b");
             s.joint("/j2", kind::Prismatic{}, std::nullopt, "/b");
         }},
        {"duplicate rigid body path /a",
         [](MemoryUsdScene& s) {
             s.body("/a");
             // Listing the same prim twice makes the collection meet the body a second time.
             s.prims.push_back("/a");
         }},
        {"scene.usda: joint /j has a zero or non-finite physics:localRot1 quaternion",
         [](MemoryUsdScene& s) {
             s.body("/a");
             // A quaternion of length zero has no direction to normalise, so it is an error here,
             // unlike the principal axes of a mass, which fall back to identity.
             s.joint("/j", kind::Revolute{}, std::nullopt, "/a").local_rot1 = {0, 0, 0, 0};
         }},
        {"scene.usda: joint /j has a zero or non-finite physics:localRot0 quaternion",
         [](MemoryUsdScene& s) {
             s.body("/a");
             s.body("/b");
             auto& weld = s.joint("/j", kind::Fixed{}, "/a", "/b");
             // The exclusion sends this joint down the path for welds, which has to check its
             // rotations as well.
             weld.exclude_from_articulation = true;
             weld.local_rot0 = {std::nan(""), 0, 0, 1};
         }},
        {"failed to decompose world transform for /a: cannot decompose sheared USD transform",
         [](MemoryUsdScene& s) {
             s.body("/a");
             // One entry off the diagonal makes two axes no longer perpendicular, which rotation,
             // translation and scale can't express. The expected text has the prim's path first
             // and the cause after it.
             s.matrices["/a"](1, 0) = 1.0;
         }},
    };
    for (const auto& c : cases) {
        MemoryUsdScene scene;
        c.author(scene);
        // The whole message is compared, so a change of wording in the converter has to be made
        // here too.
        EXPECT_EQ(error_of(scene), c.text);
    }
}

TEST(UsdConvert, ExcludedFixedJointBreaksTheLoopIntoAWeld) {
    MemoryUsdScene scene;
    scene.body("/a");
    scene.body("/b", {1, 0, 0});
    scene.body("/c");
    scene.joint("/j1", kind::Revolute{}, "/a", "/b");
    scene.joint("/j2", kind::Revolute{}, "/b", "/c");
    auto& fixed = scene.joint("/j3", kind::Fixed{}, "/c", "/a");
    // The ring /a, /b, /c is cut at this joint: the other two form the tree, and this one comes
    // back as a weld.
    fixed.exclude_from_articulation = true;
    fixed.local_pos0 = {0.5, 0, 0};
    fixed.local_pos1 = {0, 0.25, 0};
    // The length is 2 on purpose; the pose checked below has it normalised.
    fixed.local_rot0 = {0, 0, 0, 2};
    const auto world = run(scene).world;
    ASSERT_EQ(world.hierarchy.bodies.size(), 1u);
    EXPECT_EQ(world.hierarchy.bodies[0].link.name, "/a");
    ASSERT_EQ(world.equality_constraint_set.welds.size(), 1u);
    const auto& weld = world.equality_constraint_set.welds[0];
    EXPECT_EQ(weld.name, "/j3");
    // No spring values are authored, so these are the constants that a converted weld receives.
    EXPECT_EQ(weld.spring.spring, (tsd::force::StiffnessDamping{2500.0f, 100.0f}));
    EXPECT_EQ(weld.spring.impedance, (tsd::force::Impedance{1.0f, 1.0f, 0.001f, 0.5f, 2.0f}));
    const auto& anchor = std::get<tsd::constraint::WeldConstraintType::LinkAnchor>(weld.weld_type.value);
    // The links keep the joint's own order, body0 then body1, whichever is higher in the tree.
    EXPECT_EQ(anchor.link_a, "/c");
    EXPECT_EQ(anchor.link_b, "/a");
    // The anchor is the position on body1, here /a.
    EXPECT_EQ(anchor.anchor, Eigen::Vector3f(0, 0.25f, 0));
    // Three numbers of position from body0's side are followed by the quaternion, w first: (0, 0,
    // 0, 2) appears as 0, 0, 0, 1.
    EXPECT_EQ(anchor.relative_pose, (std::array<float, 7>{0.5f, 0, 0, 0, 0, 0, 1}));
}

}  // namespace

namespace {

// An empty second argument leaves the setting unauthored, which is different from false.
tus::UsdPhysicsArticulation articulation(const std::string& path, std::optional<bool> self_collisions) {
    tus::UsdPhysicsArticulation record;
    record.path = path;
    record.physx.enabled_self_collisions = self_collisions;
    return record;
}

TEST(UsdConvert, LinkFlags) {
    MemoryUsdScene scene;
    scene.body("/r/base").articulation = articulation("/r/base", false);
    scene.body("/r/arm").disable_gravity = true;
    scene.body("/free");
    scene.joint("/r/j", kind::Revolute{}, "/r/base", "/r/arm");
    // This articulation is recorded on a prim that is no rigid body, so the link /other/a has to
    // find it through its path.
    scene.scene_data.articulations.push_back(articulation("/other", false));
    scene.body("/other/a");
    const auto world = run(scene).world;
    const auto* base = world.hierarchy.find_link("/r/base");
    const auto* arm = world.hierarchy.find_link("/r/arm");
    // The base starts its articulation and carries the flag; the arm hangs below it and stays at
    // the default.
    EXPECT_TRUE(base->disable_self_collision);
    EXPECT_FALSE(arm->disable_self_collision);
    EXPECT_EQ(base->gravcomp, 0.0f);
    // Full compensation replaces the disabled gravity, and it stays on the arm without spreading
    // to the base.
    EXPECT_EQ(arm->gravcomp, 1.0f);
    // A body outside any articulation has no setting to follow.
    EXPECT_FALSE(world.hierarchy.find_link("/free")->disable_self_collision);
    EXPECT_TRUE(world.hierarchy.find_link("/other/a")->disable_self_collision);
}

TEST(UsdConvert, SkippedFeaturesAreCounted) {
    MemoryUsdScene scene;
    scene.body("/a").mass->density = 1000.0;
    scene.body("/b");
    scene.body("/c");
    scene.joint("/d", kind::Distance{}, "/a", "/b");
    scene.joint("/x", kind::Unknown{"PhysicsRackJoint"}, "/a", "/b");
    auto& limited = scene.joint("/l", kind::Revolute{}, "/b", "/c");
    // Just the low side is set, so the expected text lists rotX:physics:low and no high.
    limited.limits.push_back({"rotX", -1.0, std::nullopt});
    // An explicitly enabled joint is the normal case and must not be reported.
    limited.joint_enabled = true;
    // A disabled joint is dropped before its ends are checked; otherwise /missing would raise the
    // error for a target that is not a rigid body.
    scene.joint("/off", kind::Revolute{}, "/missing", "/c").joint_enabled = false;
    // The same feature is given twice for one prim, yet the detail text shows a single line for
    // it.
    scene.unsupported["/a"] = {"physics:breakForce", "physics:breakForce"};
    scene.body("/p");
    scene.body("/q");
    scene.body("/r");
    scene.joint("/jp", kind::Fixed{}, "/p", "/r");
    // Two parents for /r leave two possible roots, /p and /q, and the smaller path is reported as
    // chosen.
    scene.joint("/jq", kind::Fixed{}, "/q", "/r");
    const auto compiled = run(scene);
    // The lines are sorted by their bytes, so names with a capital letter come before those in
    // lower case, whatever order the features were met in.
    EXPECT_EQ(*compiled.diagnostics.unsupported().detail_message(),
              "unsupported USD feature details:\n"
              "  - unsupported PhysicsDistanceJoint in scene.usda#/d, unsupported physics joint ignored\n"
              "  - unsupported PhysicsLimitAPI:rotX in scene.usda#/l, multiple-apply joint limits are not converted\n"
              "  - unsupported PhysicsRackJoint in scene.usda#/x, unsupported physics joint ignored\n"
              "  - unsupported ambiguous floating joint root in scene.usda#/p, selected deterministic minimum prim path\n"
              "  - unsupported limit:rotX:physics:low in scene.usda#/l\n"
              "  - unsupported physics:breakForce in scene.usda#/a\n"
              "  - unsupported physics:density in scene.usda#/a, density-to-mass conversion is deferred");
}

}  // namespace
