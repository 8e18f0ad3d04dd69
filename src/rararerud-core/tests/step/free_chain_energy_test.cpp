// A floating chain with nothing acting on it (no gravity, damping, limits or
// contacts) keeps its kinetic energy: whatever it gains is the step's own.

#include "step_fixture.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace {

using namespace step_test;
namespace joint = rc::model::joint;

/// A floating body carrying three hinged links of unequal inertia. The first
/// two hinges turn about one line (the axes of an arm held straight), so the
/// link between them spins at the speed of their difference; the third is
/// tilted off that line.
rc::model::Model floating_chain(float dt) {
    LowPhySceneBuilder builder(2);
    const std::uint64_t base =
        add_free_body(builder, body(2.0f, Eigen::Vector3f(0.02f, -0.01f, 0.05f), Eigen::Vector3f(0.05f, 0.04f, 0.02f)));
    const std::uint64_t first = builder.add_link(test_support::hinge(
        base, at(Eigen::Vector3f(0.0f, 0.0f, 0.2f)),
        body(1.2f, Eigen::Vector3f(0.06f, 0.0f, 0.15f), Eigen::Vector3f(0.02f, 0.03f, 0.006f))));
    const std::uint64_t second = builder.add_link(test_support::hinge(
        first, at(Eigen::Vector3f(0.0f, 0.0f, 0.3f)),
        body(0.4f, Eigen::Vector3f(-0.05f, 0.03f, 0.1f), Eigen::Vector3f(0.004f, 0.002f, 0.003f))));
    builder.add_link(test_support::hinge(second, at(Eigen::Vector3f(0.0f, 0.05f, 0.2f)),
                                         body(0.7f, Eigen::Vector3f(0.1f, 0.0f, 0.0f), Eigen::Vector3f(0.001f, 0.01f, 0.01f)),
                                         Eigen::Vector3f(1.0f, 0.0f, 1.0f).normalized()));
    auto options = step_options(dt);
    options.disable_gravity = true;
    return make_model(std::move(builder), options);
}

struct Spin {
    /// The largest starting joint and body turning rate.
    float rate;
    float dt;
    /// The most the energy may grow over 3 s, as a share of its start.
    double growth;
};

// Twenty random starts per case, each within `rate` on every turning DOF.
// With the velocity-product terms taken at the step's start, the chain
// gained up to 47 % of its energy in 3 s at 4 rad/s and 6.3 times it at
// 8 rad/s and 5 ms; at 8 rad/s and 10 ms it doubled and a step failed.
TEST(FreeChainEnergy, AFloatingChainLeftAloneGainsNoKineticEnergy) {
    const Spin kSpins[] = {{4.0f, 0.01f, 0.08}, {8.0f, 0.005f, 0.08}, {8.0f, 0.01f, 0.2}};
    for (const Spin& spin : kSpins) {
        double worst = 0.0;
        for (std::uint32_t seed = 0; seed < 20; ++seed) {
            World world(floating_chain(spin.dt));
            std::mt19937 random(seed);
            std::uniform_real_distribution<float> rate(-spin.rate, spin.rate);
            std::vector<float>& vel = world.dofs().vel;
            // The base's linear velocity stays put: only the turning matters.
            for (std::size_t d = 3; d < vel.size(); ++d) vel[d] = rate(random);
            const int steps = int(std::lround(3.0f / spin.dt));
            double start = 0.0, most = 0.0;
            for (int n = 0; n < steps; ++n) {
                const std::vector<float> before = world.dofs().vel;
                ASSERT_NO_THROW(world.step()) << fmt::format("{} rad/s at dt {}, seed {}, step {}", spin.rate, spin.dt, seed, n);
                const double energy = kinetic_energy(world, before);
                if (n == 0) start = energy;
                most = std::max(most, energy);
            }
            worst = std::max(worst, most / start - 1.0);
            EXPECT_LT(most, (1.0 + spin.growth) * start)
                << fmt::format("{} rad/s at dt {}, seed {}: {:.4g} J at the start, up to {:.4g} J", spin.rate, spin.dt,
                               seed, start, most);
        }
        fmt::print("{} rad/s at dt {}: the energy grew by at most {:.1f} %\n", spin.rate, spin.dt, 100.0 * worst);
    }
}

// The velocity-product terms answer to turning alone: a chain that falls and
// flies fast without turning takes the plain step, and one that turns takes
// the same half step whatever its linear speed.
TEST(FreeChainEnergy, OnlyATurningFloatingChainTakesTheHalfStep) {
    struct Start {
        const char* name;
        Eigen::Vector3f linear;
        float turning;
        bool corrected;
    };
    const Start kStarts[] = {{"falling", {0.0f, 0.0f, -3.0f}, 0.0f, false},
                             {"flying sideways", {40.0f, -25.0f, 10.0f}, 0.0f, false},
                             {"turning at rest", Eigen::Vector3f::Zero(), 3.0f, true},
                             {"turning and flying", {40.0f, -25.0f, 10.0f}, 3.0f, true}};
    std::vector<float> at_rest_correction;
    for (const Start& start : kStarts) {
        SCOPED_TRACE(start.name);
        rc::model::Model model = floating_chain(0.01f);
        model.components_mut().get_mut<rc::model::options::Options>().disable_gravity = false;
        World world(std::move(model));
        std::vector<float>& vel = world.dofs().vel;
        for (std::size_t d = 0; d < 3; ++d) vel[d] = start.linear[Eigen::Index(d)];
        for (std::size_t d = 3; d < vel.size(); ++d) vel[d] = d % 2 == 0 ? start.turning : -0.7f * start.turning;
        world.step();
        const std::vector<float>& correction =
            world.state.components.get<rc::pipeline::inertia_force::InertiaMatrixBiasForce>().half_step_correction;
        EXPECT_EQ(!correction.empty(), start.corrected);
        if (!start.corrected) continue;
        if (at_rest_correction.empty()) {
            at_rest_correction = correction;
            continue;
        }
        ASSERT_EQ(correction.size(), at_rest_correction.size());
        float largest = 0.0f;
        for (const float c : at_rest_correction) largest = std::max(largest, std::abs(c));
        ASSERT_GT(largest, 0.0f);
        for (std::size_t d = 0; d < correction.size(); ++d) {
            EXPECT_NEAR(correction[d], at_rest_correction[d], 1e-4f * largest) << "DOF " << d;
        }
    }
}

// The half step is taken from the step's own pose and velocities: a world
// given a turning chain's saved positions and velocities repeats its steps
// bit for bit (a predictor from the last step's acceleration did not).
TEST(FreeChainEnergy, AFloatingChainsStepsFollowFromItsPositionsAndVelocitiesAlone) {
    World world(floating_chain(0.01f));
    std::vector<float>& vel = world.dofs().vel;
    for (std::size_t d = 3; d < vel.size(); ++d) vel[d] = d % 2 == 0 ? 3.0f : -2.0f;
    for (int n = 0; n < 50; ++n) world.step();
    const std::vector<float> pos = world.dofs().pos, saved_vel = world.dofs().vel;
    for (int n = 0; n < 20; ++n) world.step();

    World again(floating_chain(0.01f));
    again.dofs().pos = pos;
    again.dofs().vel = saved_vel;
    for (int n = 0; n < 20; ++n) again.step();
    EXPECT_EQ(again.dofs().pos, world.dofs().pos);
    EXPECT_EQ(again.dofs().vel, world.dofs().vel);
}

}  // namespace
