// The humanoid scene: what the builder puts into it, and how its worlds move
// without contacts (a projectile centre of mass, momentum kept by the joint
// forces, energy kept or only taken away).

#include "example_scenes/articulated.hpp"
#include "example_scenes/measure.hpp"
#include "example_scenes/start_pose.hpp"

#include "rararerud_core/data/kinematics.hpp"
#include "rararerud_core/data/pipeline_data.hpp"
#include "rararerud_core/model/constraint.hpp"
#include "rararerud_core/sim/world.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

namespace {

namespace rc = rararerud_core;
using example_scenes::HumanoidJoints;

const rc::model::scene::LowPhyScene& scene_of(const rc::model::Model& model) {
    return model.components().get<rc::model::scene::LowPhyScene>();
}

TEST(HumanoidSceneTest, JointsCarryTheRequestedLimitsSpringsAndFrictionLoss) {
    const rc::model::Model plain = example_scenes::make_model(example_scenes::humanoid_tree());
    const rc::model::Model dressed = example_scenes::make_model(
        example_scenes::humanoid_tree({.limits = true, .springs = true, .frictionloss = 0.5f}));
    for (const rc::model::Model* model : {&plain, &dressed}) {
        EXPECT_EQ(scene_of(*model).num_dof_vel, 27u);
        EXPECT_EQ(scene_of(*model).articulations.articulations.size(), 1u);
    }
    EXPECT_TRUE(scene_of(plain).dof_constraints.dof_limits.empty());
    EXPECT_TRUE(scene_of(plain).dof_constraints.spherical_limits.empty());
    EXPECT_TRUE(scene_of(plain).dof_springs.empty());

    const auto& scene = scene_of(dressed);
    // Elbows, knees and ankles are hinges; waist, shoulders and hips balls.
    EXPECT_EQ(scene.dof_constraints.dof_limits.size(), 6u);
    EXPECT_EQ(scene.dof_constraints.spherical_limits.size(), 5u);
    EXPECT_EQ(scene.dof_springs.size(), 6u);
    // The zero pose lies inside every range.
    for (const auto& limit : scene.dof_constraints.dof_limits) {
        EXPECT_LT(limit.lower, 0.0f);
        EXPECT_GT(limit.upper, 0.0f);
    }
    const auto& losses = dressed.components().get<rc::model::constraint::JointFrictionLosses>().friction_losses;
    ASSERT_EQ(losses.size(), 13u);
    // The floating base (translation, then the pelvis ball) has none.
    EXPECT_EQ(losses[0], 0.0f);
    EXPECT_EQ(losses[1], 0.0f);
    EXPECT_TRUE(std::all_of(losses.begin() + 2, losses.end(), [](float loss) { return loss == 0.5f; }));
}

/// Steps a humanoid world from a perturbed pose for `steps` steps; returns the
/// measurements at the start and the end and the deepest violation of the
/// limited humanoid's ranges, whether or not this one has limits.
struct Outcome {
    example_scenes::Measurement start, end;
    float deepest = 0.0f;
};

Outcome run(const HumanoidJoints& joints, int steps) {
    const rc::model::Model model = example_scenes::make_model(example_scenes::humanoid_tree(joints));
    rc::sim::World world(model);
    example_scenes::perturb_pose(model, world.state.components.get_mut<rc::data::kinematics::DofKinematics>(), 7);
    rc::data::PipelineData pipeline;
    const rc::model::Model ranges = example_scenes::make_model(example_scenes::humanoid_tree({.limits = true}));
    Outcome result;
    result.start = example_scenes::measure(model, world.state, pipeline);
    for (int n = 0; n < steps; ++n) {
        world.step(pipeline);
        result.deepest = std::max(result.deepest, example_scenes::limit_violation(ranges, world.state));
    }
    result.end = example_scenes::measure(model, world.state, pipeline);
    return result;
}

constexpr int kSteps = 500;
constexpr double kT = kSteps * 0.002;
constexpr double kG = 9.81;

struct Case {
    const char* name;
    HumanoidJoints joints;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class HumanoidMotionTest : public ::testing::TestWithParam<Case> {};

TEST_P(HumanoidMotionTest, CentreOfMassFliesAsAProjectileAndEnergyIsNeverGained) {
    const Outcome r = run(GetParam().joints, kSteps);
    // Joint forces are internal: the horizontal momentum stays, the vertical
    // one changes by gravity alone (up to the drift of first-order steps in
    // joint coordinates).
    EXPECT_NEAR(r.end.com_velocity.x(), r.start.com_velocity.x(), 5e-3);
    EXPECT_NEAR(r.end.com_velocity.y(), r.start.com_velocity.y(), 5e-3);
    EXPECT_NEAR(r.end.com_velocity.z(), r.start.com_velocity.z() - kG * kT, 5e-3);
    const double fall = r.start.com.z() + r.start.com_velocity.z() * kT - r.end.com.z();
    // Semi-implicit Euler falls g·dt·t/2 further than ½gt².
    EXPECT_NEAR(fall, 0.5 * kG * kT * kT + 0.5 * kG * 0.002 * kT, 5e-3);
    EXPECT_LT(r.end.energy, r.start.energy + 0.01 * std::abs(r.start.energy));
}

INSTANTIATE_TEST_SUITE_P(Joints, HumanoidMotionTest,
                         ::testing::Values(Case{"free", {}}, Case{"limits", {.limits = true}},
                                           Case{"springs", {.springs = true}},
                                           Case{"all", {.limits = true, .springs = true, .frictionloss = 0.5f}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HumanoidMotionTest, FreeTreeKeepsItsEnergyAndDissipationTakesSome) {
    const Outcome free = run({}, kSteps);
    EXPECT_NEAR(free.end.energy, free.start.energy, 0.01 * free.start.energy);
    const Outcome dressed = run({.limits = true, .springs = true, .frictionloss = 0.5f}, kSteps);
    EXPECT_LT(dressed.end.energy, dressed.start.energy - 1.0);
}

TEST(HumanoidMotionTest, HardLimitsHoldTheJointsNearTheirRanges) {
    const Outcome unlimited = run({.springs = true}, kSteps);
    const Outcome limited = run({.limits = true, .springs = true}, kSteps);
    // Without limits the swinging joints leave the ranges far behind.
    EXPECT_GT(unlimited.deepest, 0.3f);
    EXPECT_LT(limited.deepest, 0.05f);
}

}  // namespace
