/*
 * Compiles a scene's simulation settings into the model's Options component and reads that
 * component back. A fixture holds the context and the model; the scene world has to be filled in
 * before the fixture is built from it. The tests check the defaults, the solver codes, the
 * transfer of set values and the refusal of a zero time step.
 */
#include "test_support/build_fixture.hpp"

#include <rararerud_hl/compile/options.hpp>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using rararerud_core::model::options::Options;
using rararerud_hl::compile::options::CompileSolverOptions;
using rararerud_hl::testing::BuildFixture;
using tarquen_scene_descriptor::physics::SolverType;

// The reference points into the fixture's model, so the fixture has to outlive its use.
const Options& compiled(BuildFixture& fixture) {
    CompileSolverOptions{}.build(fixture.context);
    return fixture.model.components().get<Options>();
}

TEST(CompileSolverOptions, ASceneWithoutSettingsGetsTheDefaults) {
    BuildFixture fixture;
    const Options& options = compiled(fixture);
    EXPECT_EQ(options.gravity, Eigen::Vector3f(-0.0f, -0.0f, -9.81f));
    // -0.0f == 0.0f holds, so the vector comparison above can't see the sign of the zeros; signbit
    // pins it.
    EXPECT_TRUE(std::signbit(options.gravity.x()) && std::signbit(options.gravity.y()));
    EXPECT_EQ(options.timestep, 0.01f);
    EXPECT_EQ(options.max_iterations, 100u);
    EXPECT_EQ(options.solver_tolerance, 0.001f);
    EXPECT_EQ(options.solver_type, 0u);
    EXPECT_TRUE(options.safty_damping_clamp);
    EXPECT_EQ(options.primitive_axis, 2u);
    EXPECT_EQ(options.relaxation, 1.0f);
    EXPECT_FALSE(options.override_friction);
    EXPECT_FALSE(options.override_contact_force);
}

TEST(CompileSolverOptions, SolverNamesMapToTheCoreSolvers) {
    // The core codes listed here skip 2, so a new solver needs its code stated rather than counted
    // on from its neighbour.
    const std::pair<SolverType, std::uint8_t> cases[] = {
        {SolverType::PGS, 0}, {SolverType::PGSIMPR, 1}, {SolverType::Newton, 3}};
    for (const auto& [scene, core] : cases) {
        tarquen_scene_descriptor::World world;
        world.simulate_option.solver_type = scene;
        BuildFixture fixture(world);
        EXPECT_EQ(compiled(fixture).solver_type, core) << static_cast<int>(scene);
    }
}

TEST(CompileSolverOptions, EverySettingIsCarriedOver) {
    tarquen_scene_descriptor::World world;
    auto& option = world.simulate_option;
    // The time step, gravity, iteration count, tolerance and damping clamp differ from the
    // defaults checked above, so a setting that is dropped on the way shows up as its default.
    option.timestep = 0.002f;
    option.gravity = std::array<float, 3>{1.0f, 2.0f, -3.0f};
    option.constraint_solver_iterations = 7;
    option.constraint_solver_tolerance = 1e-6f;
    option.disable_constraints = true;
    option.disable_frictionloss = true;
    option.disable_limit = true;
    option.disable_damping = true;
    option.disable_contacts = true;
    option.disable_gravity = true;
    option.safty_damping_clamp = false;
    option.override_friction = std::array<float, 3>{0.5f, 0.25f, 0.125f};
    option.override_contact_force = tarquen_scene_descriptor::physics::ForceOverride{
        tarquen_scene_descriptor::physics::ForceOverride::Hard{0.5f, 0.2f}};
    BuildFixture fixture(world);
    const Options& options = compiled(fixture);
    EXPECT_EQ(options.timestep, 0.002f);
    EXPECT_EQ(options.gravity, Eigen::Vector3f(1.0f, 2.0f, -3.0f));
    EXPECT_EQ(options.max_iterations, 7u);
    EXPECT_EQ(options.solver_tolerance, 1e-6f);
    EXPECT_TRUE(options.disable_constraints && options.disable_frictionloss && options.disable_limit &&
                options.disable_damping && options.disable_contacts && options.disable_gravity);
    EXPECT_FALSE(options.safty_damping_clamp);
    EXPECT_EQ(*options.override_friction, Eigen::Vector3f(0.5f, 0.25f, 0.125f));
    EXPECT_EQ(options.override_contact_force, option.override_contact_force);
}

TEST(CompileSolverOptions, ATimeStepTheModelCannotStepWithIsACompileError) {
    tarquen_scene_descriptor::World world;
    world.simulate_option.timestep = 0.0f;
    BuildFixture fixture(world);
    try {
        CompileSolverOptions{}.build(fixture.context);
        // FAIL records the failure and returns from the test; it is not an exception the handler
        // below would take.
        FAIL() << "no error";
    } catch (const rararerud_hl::tsd2model::CompileError& error) {
        EXPECT_STREQ(error.what(), "timestep must be finite and positive, got 0.0");
    }
    // A refused time step leaves the model without an Options component, not with a partly filled
    // one.
    EXPECT_FALSE(fixture.model.components().contains<Options>());
}

}  // namespace
