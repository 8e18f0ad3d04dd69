// A free box resting flat on a plane and spun about the vertical: sliding
// friction at its corners stops it in the time its friction torque gives,
// and its spin never grows on the way.

#include "test_support/contact_fixture.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cmath>

namespace contact_test {
namespace {

constexpr float kMu = 0.3f;
constexpr float kG = 9.81f;
constexpr float kSpin = 5.0f;
constexpr float kDt = 0.002f;

class SpunBox : public ::testing::TestWithParam<Solver> {};

// Corner i carries N_i of m·g and slips across its radius (x_i, y_i). Coulomb
// friction there gives the torque μ·N_i·|r_i|; the solver's friction rows
// bound each slide axis by μ·N_i, which gives up to μ·N_i·(|x_i| + |y_i|).
// Summed over the corners, the spin I·ω stops between I·ω/(μ·m·g·(hx + hy))
// and I·ω/(μ·m·g·√(hx² + hy²)).
TEST_P(SpunBox, StopsInTheTimeItsFrictionTorqueGivesAndNeverTurnsFaster) {
    const float m = 2.0f;
    const Eigen::Vector3f half(0.2f, 0.1f, 0.05f);
    auto scene = contact_world({free_box("box", m, half, {0.0f, 0.0f, half.z() + kMargin}, with_contact(box_geom(half), kMu))},
                               GetParam(), kDt);
    scene.hierarchy.geoms.push_back(with_contact(plane_geom(), kMu));
    CompiledWorld world(scene::compile_world(std::move(scene), contact_plugins()), GetParam().backend);
    const std::uint64_t box = world.low_link("box");
    world.step(100);
    world.set_velocity(box, Eigen::Vector3f::Zero(), {0.0f, 0.0f, kSpin});

    const float inertia = m / 12.0f * 4.0f * (half.x() * half.x() + half.y() * half.y());
    const float torque = kMu * m * kG;
    const float soonest = inertia * kSpin / (torque * (half.x() + half.y()));
    const float latest = inertia * kSpin / (torque * half.head<2>().norm());
    const auto& joints = world.model.components().get<rc::model::scene::LowPhyScene>().joints.joints;
    const std::uint64_t spin_dof = joints.at(box - 1).dof_vel_index + 2;

    float previous = kSpin;
    int steps = 0;
    while (std::abs(world.dofs().vel.at(spin_dof)) > 0.01f * kSpin && steps < 1000) {
        world.step();
        ++steps;
        const float spin = std::abs(world.dofs().vel.at(spin_dof));
        ASSERT_LE(spin, previous + 1e-3f) << fmt::format("step {}: {} rad/s after {} rad/s", steps, spin, previous);
        previous = spin;
    }
    const float stopped = float(steps) * kDt;
    EXPECT_GE(stopped, soonest - 2.0f * kDt);
    EXPECT_LE(stopped, latest + 2.0f * kDt);
    // Once stopped it stays so.
    world.step(250);
    EXPECT_LT(std::abs(world.dofs().vel.at(spin_dof)), 0.01f * kSpin);
}

INSTANTIATE_TEST_SUITE_P(Solvers, SpunBox, ::testing::ValuesIn(all_solvers()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace contact_test
