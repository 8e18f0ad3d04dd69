// USDA stages converted, compiled into models and stepped: the converted
// masses, joints, drives and gravity move as physics says they should.

#include "support/world_scene.hpp"
#include "usd2tsd/convert.hpp"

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

std::string body(const std::string& name, const std::string& at = "0, 0, 0", const std::string& com = "0, 0, 0") {
    return fmt::format(R"(def Xform "{}" (
    prepend apiSchemas = ["PhysicsRigidBodyAPI", "PhysicsMassAPI"]
) {{
    float physics:mass = 1
    point3f physics:centerOfMass = ({})
    float3 physics:diagonalInertia = (0.02, 0.02, 0.02)
    double3 xformOp:translate = ({})
    uniform token[] xformOpOrder = ["xformOp:translate"]
}}
)",
                       name, com, at);
}

class UsdPhysics : public ::testing::Test {
protected:
    void TearDown() override { fs::remove(file_); }
    CompiledWorld load(const std::string& text) {
        std::ofstream(file_) << text;
        return CompiledWorld(rararerud_hl::testing::compile_world(usd2tsd::convert::compile_file(file_).world));
    }
    /// The period of the first DOF from its downward zero crossings.
    static double period(CompiledWorld& world, double dt, int max_steps) {
        std::vector<double> crossings;
        float previous = world.dofs().pos[0];
        for (int i = 1; i <= max_steps && crossings.size() < 4; ++i) {
            world.step();
            const float now = world.dofs().pos[0];
            if (previous > 0.0f && now <= 0.0f) crossings.push_back(dt * (i - 1 + previous / (previous - now)));
            previous = now;
        }
        EXPECT_EQ(crossings.size(), 4u);
        return crossings.size() < 4 ? 0.0 : (crossings[3] - crossings[0]) / 3.0;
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

}  // namespace
