// USDA stages converted, compiled into models and stepped: the converted
// masses, joints, drives, welds and gravity move as physics says they should.

#include "test_support/swing_period.hpp"
#include "test_support/world_scene.hpp"
#include "usd2tsd/convert.hpp"

#include <rararerud/loader.hpp>
#include <rararerud_collision/low/data.hpp>
#include <rararerud_actuator/ext.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <numbers>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using rararerud_hl::testing::CompiledWorld;

constexpr double kG = 9.81;

/// A stage with a physics scene (gravity `magnitude` along -Z, the up axis)
/// stepped `rate` times per second, holding `prims`.
std::string stage(const std::string& prims, double magnitude = kG, int rate = 1000) {
    return fmt::format(R"(#usda 1.0
(
    upAxis = "Z"
)
def PhysicsScene "scene" (
    prepend apiSchemas = ["PhysxSceneAPI"]
) {{
    float physics:gravityMagnitude = {}
    uint physxScene:timeStepsPerSecond = {}
}}
{}
)",
                       magnitude, rate, prims);
}

std::string body(const std::string& name, const std::string& at = "0, 0, 0", const std::string& com = "0, 0, 0",
                 double inertia = 0.02, const std::string& extra = "") {
    return fmt::format(R"(def Xform "{}" (
    prepend apiSchemas = ["PhysicsRigidBodyAPI", "PhysicsMassAPI"]
) {{
    float physics:mass = 1
    point3f physics:centerOfMass = ({})
    float3 physics:diagonalInertia = ({}, {}, {})
    double3 xformOp:translate = ({})
    uniform token[] xformOpOrder = ["xformOp:translate"]
    {}
}}
)",
                       name, com, inertia, inertia, inertia, at, extra);
}

/// A joint of `type` from the world to `child` along `axis` with a drive
/// instance `drive` of stiffness `k` and damping `d`.
std::string driven(const std::string& type, const std::string& drive, double k, double d,
                   const std::string& axis = "Z") {
    return fmt::format(R"(def {} "joint" (
    prepend apiSchemas = ["PhysicsDriveAPI:{}"]
) {{
    rel physics:body1 = </child>
    uniform token physics:axis = "{}"
    float drive:{}:physics:stiffness = {}
    float drive:{}:physics:damping = {}
}}
)",
                       type, drive, axis, drive, k, drive, d);
}

class UsdPhysics : public ::testing::Test {
protected:
    void TearDown() override { fs::remove(file_); }
    CompiledWorld load(const std::string& text) {
        std::ofstream(file_) << text;
        return CompiledWorld(rararerud_hl::testing::compile_world(usd2tsd::convert::compile_file(file_).world));
    }
    /// With every compile plug-in of the front end: actuators, welds, gravity compensation, contacts.
    CompiledWorld load_full(const std::string& text) {
        std::ofstream(file_) << text;
        return CompiledWorld(rararerud::loader::SceneLoaderFromTsd{usd2tsd::convert::compile_file(file_).world}.try_load());
    }
    static void set_ctrl(CompiledWorld& world, const std::vector<float>& ctrl) {
        rararerud_actuator::ext::set_actuator_ctrls(world.world.state, ctrl, 0);
    }
    /// The period of the first DOF from its downward zero crossings.
    static double period(CompiledWorld& world, double dt, int max_steps) {
        return test_support::swing_period(
            max_steps, dt, [&] { world.step(); }, [&] { return world.dofs().pos[0]; }, test_support::Crossing::Downward,
            4);
    }
    fs::path file_ = fs::temp_directory_path() /
                     fmt::format("usd2tsd-physics-{}-{}.usda", ::getpid(),
                                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
};

TEST_F(UsdPhysics, ACompoundPendulumSwingsWithItsSmallAnglePeriod) {
    auto world = load(stage(body("rod", "0, 0, 0", "0, 0, -0.5") + R"(def PhysicsRevoluteJoint "pivot" {
    rel physics:body1 = </rod>
    uniform token physics:axis = "Y"
})"));
    world.dofs().pos[0] = 0.05f;
    const double inertia = 0.02 + 0.5 * 0.5;
    EXPECT_NEAR(period(world, 0.001, 5000) / (2 * std::numbers::pi * std::sqrt(inertia / (kG * 0.5))), 1.0, 0.01);
}

TEST_F(UsdPhysics, AFreeBodyFallsAtTheSceneGravity) {
    auto world = load(stage(body("ball", "0, 0, 2")));
    const float start = world.dofs().pos[2];
    world.step(1000);
    EXPECT_NEAR(start - world.dofs().pos[2], 0.5 * kG, 0.005 * 0.5 * kG);
}

TEST_F(UsdPhysics, AnAngularDriveOscillatesAtItsConvertedStiffness) {
    // 100 per degree is kp = 5729.58 per radian; I = 10 about the axis.
    auto world = load_full(stage(body("child", "0, 0, 0", "0, 0, 0", 10.0) + driven("PhysicsRevoluteJoint", "angular", 100, 0), 0.0));
    world.dofs().pos[0] = 0.05f;
    const double kp = 100.0 / 0.017453292;
    EXPECT_NEAR(period(world, 0.001, 5000) / (2 * std::numbers::pi * std::sqrt(10.0 / kp)), 1.0, 0.01);
}

TEST_F(UsdPhysics, ALinearDriveOscillatesAtTheRootOfStiffnessOverMass) {
    auto world = load_full(stage(body("child") + driven("PhysicsPrismaticJoint", "linear", 100, 0, "X"), 0.0));
    world.dofs().pos[0] = 0.05f;
    EXPECT_NEAR(period(world, 0.001, 5000) / (2 * std::numbers::pi * std::sqrt(1.0 / 100.0)), 1.0, 0.01);
}

TEST_F(UsdPhysics, ADampedDriveOvershootsItsTargetAsADampedOscillatorAndSettlesThere) {
    // kp = 100 and kv = 1 per degree on I = 10: damping ratio kv / (2 sqrt(kp I)).
    auto world = load_full(stage(body("child", "0, 0, 0", "0, 0, 0", 10.0) + driven("PhysicsRevoluteJoint", "angular", 100, 1), 0.0));
    const double kp = 100.0 / 0.017453292, kv = 1.0 / 0.017453292;
    const double zeta = kv / (2.0 * std::sqrt(kp * 10.0));
    const float target = 0.3f;
    set_ctrl(world, {target});
    float peak = 0.0f;
    for (int i = 0; i < 500; ++i) {  // the first peak comes after half a damped period, 0.13 s
        world.step();
        peak = std::max(peak, world.dofs().pos[0]);
    }
    const double overshoot = std::exp(-std::numbers::pi * zeta / std::sqrt(1.0 - zeta * zeta));
    EXPECT_NEAR((peak - target) / target / overshoot, 1.0, 0.03);
    world.step(4500);  // 40 time constants 2 I / kv
    EXPECT_NEAR(world.dofs().pos[0], target, 1e-3f);
    EXPECT_NEAR(world.dofs().vel[0], 0.0f, 1e-3f);
}

TEST_F(UsdPhysics, ABodyWithGravityDisabledHoldsStillWhileAnotherFalls) {
    std::string held_text = body("held", "0, 0, 2", "0, 0, 0", 0.02, "bool physxRigidBody:disableGravity = 1");
    held_text.replace(held_text.find("\"PhysicsMassAPI\""), 16, "\"PhysicsMassAPI\", \"PhysxRigidBodyAPI\"");
    auto world = load_full(stage(held_text + body("falling", "3, 0, 2")));
    const auto held = world.low_link("/held"), falling = world.low_link("/falling");
    world.forward();
    const Eigen::Vector3f start = world.position(held);
    world.step(1000);
    EXPECT_LT((world.position(held) - start).norm(), 1e-4f);
    EXPECT_NEAR(2.0f - world.position(falling).z(), 0.5 * kG, 0.005 * 0.5 * kG);
}

TEST_F(UsdPhysics, AWeldedBodyFollowsASwingingPendulumRigidly) {
    // /b hangs off the pendulum /a through an excluded fixed joint; without
    // the weld it would fall free, with it it keeps its pose in /a's frame.
    const std::string weld = R"(def PhysicsFixedJoint "weld" {
    rel physics:body0 = </a>
    rel physics:body1 = </b>
    point3f physics:localPos0 = (0.5, 0, -1)
    point3f physics:localPos1 = (0, 0, 0)
    bool physics:excludeFromArticulation = 1
}
def PhysicsRevoluteJoint "pivot" {
    rel physics:body1 = </a>
    uniform token physics:axis = "Y"
}
)";
    auto world = load_full(stage(body("a", "0, 0, 0", "0.3, 0, -0.5") + body("b", "0.5, 0, -1") + weld));
    const auto a = world.low_link("/a"), b = world.low_link("/b");
    const auto relative = [&] {
        const auto& t = world.world.state.components.get<rararerud_core::data::kinematics::GlobalTransforms>().transforms;
        // Plücker rotations map world axes into the link frame.
        return Eigen::Vector3f(t.at(a).rotation * (t.at(b).translation - t.at(a).translation));
    };
    const auto turn = [&] {
        const auto& t = world.world.state.components.get<rararerud_core::data::kinematics::GlobalTransforms>().transforms;
        return Eigen::AngleAxisf(Eigen::Matrix3f(t.at(a).rotation * t.at(b).rotation.transpose())).angle();
    };
    world.forward();
    const Eigen::Vector3f start = relative();
    ASSERT_NEAR(start.x(), 0.5f, 1e-5f);
    float worst = 0.0f, worst_turn = 0.0f, swing = 0.0f;
    for (int i = 0; i < 2000; ++i) {
        world.step();
        swing = std::max(swing, std::abs(world.dofs().pos[0]));
        worst = std::max(worst, (relative() - start).norm());
        worst_turn = std::max(worst_turn, turn());
    }
    // The weld spring (k = 2500) gives way by at most the relative
    // acceleration it must supply, about g, over k.
    EXPECT_LT(worst, kG / 2500.0);
    EXPECT_LT(worst_turn, kG / 2500.0);
    EXPECT_GT(swing, 0.3f) << "the pendulum swings";
}

/// A colliding ground plane through the origin.
const std::string kGround = R"(def Plane "ground" (
    prepend apiSchemas = ["PhysicsCollisionAPI"]
) {
    double width = 20
    double length = 20
}
)";

/// A flat box body at height `z` (half extents 0.2, 0.2, 0.05, mass 1)
/// bound to the physics material `material` when given, over a ground plane.
std::string box_on_ground(double z, const std::string& material = "") {
    const std::string binding = material.empty() ? "" : fmt::format("rel material:binding:physics = </{}>", material);
    return fmt::format(R"(def Xform "box" (
    prepend apiSchemas = ["PhysicsRigidBodyAPI", "PhysicsMassAPI"]
) {{
    float physics:mass = 1
    float3 physics:diagonalInertia = (0.014, 0.014, 0.027)
    double3 xformOp:translate = (0, 0, {})
    uniform token[] xformOpOrder = ["xformOp:translate"]
    def Cube "shape" (
        prepend apiSchemas = ["PhysicsCollisionAPI", "MaterialBindingAPI"]
    ) {{
        double size = 0.4
        double3 xformOp:scale = (1, 1, 0.25)
        uniform token[] xformOpOrder = ["xformOp:scale"]
        {}
    }}
}}
def Plane "ground" (
    prepend apiSchemas = ["PhysicsCollisionAPI", "MaterialBindingAPI"]
) {{
    double width = 20
    double length = 20
    {}
}}
)",
                       z, binding, binding);
}

/// Gravity of 9.81 tilted by `degrees` about +Y: a slope without a sloped ground.
std::string tilted_stage(const std::string& prims, double degrees) {
    const double theta = degrees * std::numbers::pi / 180.0;
    return fmt::format(R"(#usda 1.0
(
    upAxis = "Z"
)
def PhysicsScene "scene" (
    prepend apiSchemas = ["PhysxSceneAPI"]
) {{
    vector3f physics:gravityDirection = ({}, 0, {})
    float physics:gravityMagnitude = 9.81
    uint physxScene:timeStepsPerSecond = 1000
}}
def Material "grip" (
    prepend apiSchemas = ["PhysicsMaterialAPI"]
) {{
    float physics:staticFriction = 0.8
    float physics:dynamicFriction = 0.8
}}
{}
)",
                       std::sin(theta), -std::cos(theta), prims);
}

float total_normal_force(CompiledWorld& world) {
    float total = 0.0f;
    for (const auto& force :
         world.scratch->entries.get<rararerud_collision::low::data::ContactPipelineData>().forces.forces)
        total += force.z();
    return total;
}

TEST_F(UsdPhysics, ABoxDroppedOnAUsdGroundRestsOnItsWeight) {
    auto world = load_full(stage(box_on_ground(0.2)));
    const auto box = world.low_link("/box");
    world.step(2000);
    EXPECT_NEAR(total_normal_force(world), kG, 0.005 * kG);
    EXPECT_NEAR(world.position(box).z(), 0.05f, 1e-3f);
}

TEST_F(UsdPhysics, FrictionOfTheBoundMaterialHoldsABoxOnA35DegreeSlopeAndLetsItSlideAt45) {
    auto held = load_full(tilted_stage(box_on_ground(0.05, "grip"), 35.0));
    const auto held_box = held.low_link("/box");
    held.step(200);
    const float x0 = held.position(held_box).x();
    held.step(1000);
    EXPECT_LT(std::abs(held.position(held_box).x() - x0), 1e-3f);

    auto sliding = load_full(tilted_stage(box_on_ground(0.05, "grip"), 45.0));
    const auto box = sliding.low_link("/box");
    sliding.step(200);
    const float v0 = sliding.velocity(box).x();
    sliding.step(500);
    const double theta = std::numbers::pi / 4.0;
    const double expected = kG * (std::sin(theta) - 0.8 * std::cos(theta));
    EXPECT_NEAR((sliding.velocity(box).x() - v0) / 0.5 / expected, 1.0, 0.02);
}

TEST_F(UsdPhysics, AConvexHullMeshCubeRestsAtItsHalfHeight) {
    const std::string hull = R"(def Mesh "hull" (
        prepend apiSchemas = ["PhysicsCollisionAPI", "PhysicsMeshCollisionAPI"]
    ) {
        uniform token physics:approximation = "convexHull"
        point3f[] points = [(-0.1, -0.1, -0.1), (0.1, -0.1, -0.1), (0.1, 0.1, -0.1), (-0.1, 0.1, -0.1),
                            (-0.1, -0.1, 0.1), (0.1, -0.1, 0.1), (0.1, 0.1, 0.1), (-0.1, 0.1, 0.1)]
        int[] faceVertexCounts = [4, 4, 4, 4, 4, 4]
        int[] faceVertexIndices = [0, 3, 2, 1, 4, 5, 6, 7, 0, 1, 5, 4, 1, 2, 6, 5, 2, 3, 7, 6, 3, 0, 4, 7]
    })";
    const std::string cube = body("box", "0, 0, 0.3", "0, 0, 0", 0.0067, hull);
    auto world = load_full(stage(cube + kGround));
    const auto box = world.low_link("/box");
    world.step(2000);
    EXPECT_NEAR(world.position(box).z(), 0.1f, 1e-3f);
}

TEST_F(UsdPhysics, ASphereWithRestitutionHalfReboundsToAQuarterOfItsDrop) {
    const std::string shape = R"(def Sphere "shape" (
        prepend apiSchemas = ["PhysicsCollisionAPI", "MaterialBindingAPI"]
    ) {
        double radius = 0.1
        rel material:binding:physics = </bouncy>
    })";
    const std::string ball = R"(def Material "bouncy" (
    prepend apiSchemas = ["PhysicsMaterialAPI"]
) {
    float physics:restitution = 0.5
}
)" + body("ball", "0, 0, 1.1", "0, 0, 0", 0.004, shape);
    auto world = load_full(stage(ball + kGround));
    const auto id = world.low_link("/ball");
    bool bounced = false;
    float peak = 0.0f;
    for (int i = 0; i < 1500; ++i) {
        world.step();
        const float vz = world.velocity(id).z();
        if (vz > 0.0f) bounced = true;
        if (bounced) peak = std::max(peak, world.position(id).z() - 0.1f);
    }
    ASSERT_TRUE(bounced);
    EXPECT_NEAR(peak / 0.25f, 1.0f, 0.1f);
}

/// A Y-up stage measured in `meters_per_unit`: a 0.2 m cube of 1 kg dropped
/// from 5 cm onto the top face of a 1 m ground cube at y = 0, every length
/// written in the stage's units.
std::string cube_on_ground_cube(double meters_per_unit) {
    const double cm = 0.01 / meters_per_unit;
    const std::string shape = fmt::format(R"(def Cube "shape" (
        prepend apiSchemas = ["PhysicsCollisionAPI"]
    ) {{
        double size = {}
    }})",
                                          20.0 * cm);
    return fmt::format(R"(#usda 1.0
(
    upAxis = "Y"
    metersPerUnit = {}
)
def PhysicsScene "scene" (
    prepend apiSchemas = ["PhysxSceneAPI"]
) {{
    uint physxScene:timeStepsPerSecond = 500
}}
{}def Cube "ground" (
    prepend apiSchemas = ["PhysicsCollisionAPI"]
) {{
    double size = {}
    double3 xformOp:translate = (0, {}, 0)
    uniform token[] xformOpOrder = ["xformOp:translate"]
}}
)",
                       meters_per_unit, body("box", fmt::format("0, {}, 0", 15.0 * cm), "0, 0, 0", 400.0 / 6.0 * cm * cm, shape),
                       100.0 * cm, -50.0 * cm);
}

// The same scene in centimetres and in metres: the box rests on the ground's
// top face, its centre half its size above it within 0.5 % of its size.
TEST_F(UsdPhysics, ABoxRestsOnItsGroundInACentimetreStageAsInAMetreOne) {
    for (const double meters_per_unit : {0.01, 1.0}) {
        auto world = load_full(cube_on_ground_cube(meters_per_unit));
        const auto box = world.low_link("/box");
        world.step(1500);
        const double size = 0.2 / meters_per_unit;
        const double height = world.position(box).y();
        fmt::print("{} m per unit: box centre {:.5f} units above the ground, half its size {:.5f}\n", meters_per_unit,
                   height, size / 2.0);
        EXPECT_NEAR(height, size / 2.0, 0.005 * size) << meters_per_unit;
    }
}

}  // namespace
