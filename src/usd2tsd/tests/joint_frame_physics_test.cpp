// Pendulums written the way USD files write them (each body at its own
// place, the joint given by the two local poses with turned local
// rotations) swing like the same pendulums written with each body at its
// pivot, and both like the closed form; the stage's up axis and units give
// gravity when the scene leaves it unauthored.

#include "test_support/swing_period.hpp"
#include "test_support/world_scene.hpp"
#include "usd2tsd/convert.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <numbers>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using rararerud_hl::testing::CompiledWorld;

constexpr double kG = 9.81;
constexpr double kLength = 0.5;   // pivot to the bob's centre of mass
constexpr double kMoment = 0.02;  // the bob's moment about its centre of mass, every axis
constexpr double kAngle = 0.05;   // start angle, radians

/// A Z-up stage with gravity 9.81 stepped at 1 kHz, holding `prims`.
std::string pendulum_stage(const std::string& prims) {
    return R"(#usda 1.0
(
    upAxis = "Z"
    metersPerUnit = 1
)
def PhysicsScene "scene" (
    prepend apiSchemas = ["PhysxSceneAPI"]
) {
    float physics:gravityMagnitude = 9.81
    uint physxScene:timeStepsPerSecond = 1000
}
)" + prims;
}

/// A rigid body of `mass` with isotropic moment `moment`, its prim at `at`
/// turned by the quaternion `turn` (w, x, y, z), its centre of mass at `com`.
std::string body(const std::string& name, double mass, double moment, const std::string& at,
                 const std::string& turn = "1, 0, 0, 0", const std::string& com = "0, 0, 0") {
    return fmt::format(R"(def Xform "{}" (
    prepend apiSchemas = ["PhysicsRigidBodyAPI", "PhysicsMassAPI"]
) {{
    float physics:mass = {}
    point3f physics:centerOfMass = ({})
    float3 physics:diagonalInertia = ({}, {}, {})
    double3 xformOp:translate = ({})
    quatd xformOp:orient = ({})
    uniform token[] xformOpOrder = ["xformOp:translate", "xformOp:orient"]
}}
)",
                       name, mass, com, moment, moment, moment, at, turn);
}

/// One side of a joint: the body (none for the world) and the joint's frame in it.
struct Side {
    std::string body;
    std::string pos = "0, 0, 0";
    std::string rot = "1, 0, 0, 0";
};

std::string joint(const std::string& type, const std::string& name, const Side& side0, const Side& side1,
                  const std::string& axis = "X") {
    std::string out = fmt::format("def {} \"{}\" {{\n    uniform token physics:axis = \"{}\"\n", type, name, axis);
    for (const auto& [index, side] : {std::pair{0, &side0}, std::pair{1, &side1}}) {
        if (!side->body.empty()) out += fmt::format("    rel physics:body{} = <{}>\n", index, side->body);
        out += fmt::format("    point3f physics:localPos{} = ({})\n    quatf physics:localRot{} = ({})\n", index,
                           side->pos, index, side->rot);
    }
    return out + "}\n";
}

// The swing axis is world Y. Written the USD way, each joint frame is turned
// so that its X axis is world Y (a quarter turn about Z, J) and each bob prim
// is turned a quarter turn about X (B); the bob's side of the frame is then
// B⁻¹J and the pivot, a length above the bob, is at B⁻¹(0, 0, L) = (0, L, 0).
constexpr const char* kJ = "0.70710678, 0, 0, 0.70710678";
constexpr const char* kB = "0.70710678, 0.70710678, 0, 0";
constexpr const char* kBInverseJ = "0.5, -0.5, 0.5, 0.5";
const std::string kPivotInBob = fmt::format("0, {}, 0", kLength);
const std::string kBob = fmt::format("0, 0, {}", -kLength);
const std::string kBelowPivot = fmt::format("0, 0, {}", -kLength);

/// One pendulum in its two authorings, with the DOF or quantity that swings.
struct Pendulum {
    std::string name;
    std::string at_pivot;
    std::string usd_way;
    /// The small-angle period.
    double period;
    /// The swinging signal of a world, and how to start it swinging.
    std::function<double(CompiledWorld&)> signal;
    std::function<void(CompiledWorld&)> start;
};

double period_of(double moment_about_pivot, double gravity_torque_per_angle) {
    return 2 * std::numbers::pi * std::sqrt(moment_about_pivot / gravity_torque_per_angle);
}

/// The angle of DOF `dof`, started at the start angle.
Pendulum on_dof(Pendulum pendulum, std::size_t dof) {
    pendulum.signal = [dof](CompiledWorld& world) { return world.dofs().pos.at(dof); };
    pendulum.start = [dof](CompiledWorld& world) { world.dofs().pos.at(dof) = static_cast<float>(kAngle); };
    return pendulum;
}

std::vector<Pendulum> pendulums() {
    const double simple = period_of(kMoment + kLength * kLength, kG * kLength);
    std::vector<Pendulum> out;
    const Side world_at_pivot{""};
    const Side world_usd{"", "0, 0, 0", kJ};
    const Side bob_usd{"/bob", kPivotInBob, kBInverseJ};

    out.push_back(on_dof({"revolute",
                          body("bob", 1, kMoment, "0, 0, 0", "1, 0, 0, 0", kBelowPivot) +
                              joint("PhysicsRevoluteJoint", "pivot", world_at_pivot, {"/bob"}, "Y"),
                          body("bob", 1, kMoment, kBob, kB) + joint("PhysicsRevoluteJoint", "pivot", world_usd, bob_usd),
                          simple},
                         0));

    // A ball joint, started turned about its X axis (horizontal in both
    // authorings); the quaternion's x part (its positions run x, y, z, w)
    // swings like the angle.
    Pendulum ball = on_dof({"spherical",
                            body("bob", 1, kMoment, "0, 0, 0", "1, 0, 0, 0", kBelowPivot) +
                                joint("PhysicsSphericalJoint", "pivot", world_at_pivot, {"/bob"}),
                            body("bob", 1, kMoment, kBob, kB) + joint("PhysicsSphericalJoint", "pivot", world_usd, bob_usd),
                            simple},
                           0);
    ball.start = [](CompiledWorld& world) {
        world.dofs().pos.at(0) = static_cast<float>(std::sin(kAngle / 2));
        world.dofs().pos.at(3) = static_cast<float>(std::cos(kAngle / 2));
    };
    out.push_back(ball);

    // The bob welded to a light arm that swings on a hinge at the pivot.
    constexpr double kArmMoment = 0.01;
    const std::string arm = body("arm", 0.5, kArmMoment, "0, 0, 0") +
                            joint("PhysicsRevoluteJoint", "hinge", world_at_pivot, {"/arm"}, "Y");
    out.push_back(on_dof({"fixed",
                          arm + body("bob", 1, kMoment, "0, 0, 0", "1, 0, 0, 0", kBelowPivot) +
                              joint("PhysicsFixedJoint", "weld", {"/arm"}, {"/bob"}),
                          arm + body("bob", 1, kMoment, kBob, kB) +
                              joint("PhysicsFixedJoint", "weld", {"/arm", kBelowPivot, kJ}, {"/bob", "0, 0, 0", kBInverseJ}),
                          period_of(kArmMoment + kMoment + kLength * kLength, kG * kLength)},
                         0));

    // The pivot rides a cart that slides freely along world X: a prismatic
    // joint along Z turned onto X by a quarter turn about Y on both sides.
    constexpr double kCart = 1.0;
    constexpr const char* kZOntoX = "0.70710678, 0, 0.70710678, 0";
    const double reduced = kMoment + kLength * kLength - kLength * kLength / (kCart + 1);
    out.push_back(on_dof({"prismatic",
                          body("cart", kCart, 0.02, "0, 0, 0") +
                              joint("PhysicsPrismaticJoint", "rail", world_at_pivot, {"/cart"}, "X") +
                              body("bob", 1, kMoment, "0, 0, 0", "1, 0, 0, 0", kBelowPivot) +
                              joint("PhysicsRevoluteJoint", "pivot", {"/cart"}, {"/bob"}, "Y"),
                          body("cart", kCart, 0.02, "0, 0, 0") +
                              joint("PhysicsPrismaticJoint", "rail", {"", "0, 0, 0", kZOntoX}, {"/cart", "0, 0, 0", kZOntoX}, "Z") +
                              body("bob", 1, kMoment, kBob, kB) +
                              joint("PhysicsRevoluteJoint", "pivot", {"/cart", "0, 0, 0", kJ}, bob_usd),
                          period_of(reduced, kG * kLength)},
                         1));
    return out;
}

class JointFramePhysics : public ::testing::Test {
protected:
    void TearDown() override { fs::remove(file_); }
    usd2tsd::convert::CompiledUsd convert(const std::string& text) {
        std::ofstream(file_) << text;
        return usd2tsd::convert::compile_file(file_);
    }
    static CompiledWorld compiled(const usd2tsd::convert::CompiledUsd& converted) {
        return CompiledWorld(rararerud_hl::testing::compile_world(converted.world));
    }
    /// The mean period of `signal` over three swings, from its downward zero crossings.
    static double swing_period(CompiledWorld& world, const std::function<double(CompiledWorld&)>& signal) {
        return test_support::swing_period(
            10000, 0.001, [&] { world.step(); }, [&] { return signal(world); }, test_support::Crossing::Downward, 4);
    }
    fs::path file_ = fs::temp_directory_path() /
                     fmt::format("usd2tsd-joint-frames-{}-{}.usda", ::getpid(),
                                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
};

TEST_F(JointFramePhysics, APendulumWrittenTheUsdWaySwingsLikeOneWrittenAtItsPivot) {
    for (const auto& pendulum : pendulums()) {
        SCOPED_TRACE(pendulum.name);
        double periods[2];
        for (const int usd_way : {0, 1}) {
            const auto converted = convert(pendulum_stage(usd_way ? pendulum.usd_way : pendulum.at_pivot));
            EXPECT_FALSE(converted.diagnostics.unsupported().features.contains("mismatched joint frames"));
            auto world = compiled(converted);
            pendulum.start(world);
            periods[usd_way] = swing_period(world, pendulum.signal);
        }
        EXPECT_NEAR(periods[0] / pendulum.period, 1.0, 0.01) << periods[0] << " s against " << pendulum.period;
        EXPECT_NEAR(periods[1] / periods[0], 1.0, 0.002) << periods[1] << " s against " << periods[0];
    }
}

TEST_F(JointFramePhysics, AChildWhoseOwnTransformDisagreesIsPlacedByItsParentsFrame) {
    // The bob's prim sits at the pivot, but the weld's frame on the arm puts
    // it a length below: it swings from there, and the weld is named.
    const std::string text =
        pendulum_stage(body("arm", 0.5, 0.01, "0, 0, 0") +
                       joint("PhysicsRevoluteJoint", "hinge", {""}, {"/arm"}, "Y") + body("bob", 1, kMoment, "0, 0, 0") +
                       joint("PhysicsFixedJoint", "weld", {"/arm", kBelowPivot}, {"/bob"}));
    const auto converted = convert(text);
    const auto& details = converted.diagnostics.unsupported().details;
    ASSERT_EQ(details.size(), 1u);
    EXPECT_TRUE(details.begin()->first.starts_with(
        fmt::format("mismatched joint frames in {}#/weld, its frames on the two bodies are 0.5 apart", file_.string())))
        << details.begin()->first;
    auto world = compiled(converted);
    world.dofs().pos[0] = static_cast<float>(kAngle);
    const double expected = period_of(0.01 + kMoment + kLength * kLength, kG * kLength);
    EXPECT_NEAR(swing_period(world, [](CompiledWorld& w) { return w.dofs().pos[0]; }) / expected, 1.0, 0.01);
}

TEST_F(JointFramePhysics, UnauthoredGravityPointsDownTheUpAxisInTheStagesUnits) {
    struct Case {
        std::string up_axis;
        double meters_per_unit;
        Eigen::Vector3f down;
    };
    const Case cases[] = {{"Z", 1.0, -Eigen::Vector3f::UnitZ()}, {"Y", 0.01, -Eigen::Vector3f::UnitY()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.up_axis);
        const std::string text = fmt::format(R"(#usda 1.0
(
    upAxis = "{}"
    metersPerUnit = {}
)
def PhysicsScene "scene" (
    prepend apiSchemas = ["PhysxSceneAPI"]
) {{
    uint physxScene:timeStepsPerSecond = 1000
}}
)",
                                             c.up_axis, c.meters_per_unit) +
                                 body("box", 1, 0.02, "3, 4, 5");
        auto world = compiled(convert(text));
        const auto box = world.low_link("/box");
        world.forward();
        const Eigen::Vector3f start = world.position(box);
        world.step(1000);
        const Eigen::Vector3f moved = world.position(box) - start;
        const double fall = 0.5 * kG / c.meters_per_unit;  // in stage units after 1 s
        EXPECT_NEAR(moved.dot(c.down) / fall, 1.0, 0.005);
        EXPECT_LT((moved - moved.dot(c.down) * c.down).norm(), 1e-4 * fall);
    }
}

}  // namespace
