// A box resting on a plane carries its weight and stays put.

#include "test_support/contact_fixture.hpp"

#include <gtest/gtest.h>

namespace contact_test {
namespace {

class RestingBox : public ::testing::TestWithParam<Solver> {};

TEST_P(RestingBox, CarriesItsWeightWithoutDrift) {
    const float m = 2.0f;
    const Eigen::Vector3f half(0.2f, 0.15f, 0.1f);
    auto scene = contact_world({free_box("box", m, half, {0.3f, -0.2f, half.z() + kMargin}, with_contact(box_geom(half), 0.8f))},
                               GetParam());
    scene.hierarchy.geoms.push_back(with_contact(plane_geom(), 0.8f));
    CompiledWorld world(scene::compile_world(std::move(scene), contact_plugins()), GetParam().backend);
    const std::uint64_t box = world.low_link("box");

    // The box starts `kMargin` up, so it is given 500 steps to settle before its position and
    // forces count.
    world.step(500);
    const Eigen::Vector3f settled = world.position(box);
    Eigen::Vector3f force_sum = Eigen::Vector3f::Zero();
    const int steps = 4500;
    for (int i = 0; i < steps; ++i) {
        world.step();
        // Summed over 4,500 steps, so that ripple from step to step averages out.
        force_sum += total_force(world);
    }
    const float weight = m * 9.81f;
    // The weight is 2 · 9.81 = 19.62, so the mean may be off by about 0.098.
    EXPECT_NEAR(force_sum.z() / steps, weight, 0.005f * weight);
    // One contact for each corner of the bottom face.
    EXPECT_EQ(contacts(world).active_contacts.size(), 4u);
    const Eigen::Vector3f drift = world.position(box) - settled;
    // Sideways creep is held ten times tighter than the change in height, and both are measured
    // from the settled position, not the starting one.
    EXPECT_LT(drift.head<2>().norm(), 1e-4f);
    EXPECT_LT(std::abs(drift.z()), 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Solvers, RestingBox, ::testing::ValuesIn(all_solvers()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace contact_test
