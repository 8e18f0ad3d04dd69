// A box resting on a plane carries its weight and stays put.

#include "contact_fixture.hpp"

#include <gtest/gtest.h>

namespace contact_test {
namespace {

class RestingBox : public ::testing::TestWithParam<Solver> {};

TEST_P(RestingBox, CarriesItsWeightWithoutDrift) {
    SceneMaker scene;
    const std::uint64_t material = scene.add_material(contact_material(0.8f));
    const float m = 2.0f;
    const Eigen::Vector3f half(0.2f, 0.15f, 0.1f);
    const std::uint64_t box = scene.add_free_body(box_inertia(m, half));
    scene.add_collider(0, plane(), material);
    scene.add_collider(box, cuboid(half.x(), half.y(), half.z()), material);
    const auto model = scene.finish(step_options(GetParam()));
    ContactWorld world(model, GetParam().backend);
    world.place(box, {0.3f, -0.2f, half.z() + kMargin});

    world.step(500);
    const Eigen::Vector3f settled = world.position(box);
    Eigen::Vector3f force_sum = Eigen::Vector3f::Zero();
    const int steps = 4500;
    for (int i = 0; i < steps; ++i) {
        world.step();
        force_sum += world.total_force();
    }
    const float weight = m * 9.81f;
    EXPECT_NEAR(force_sum.z() / steps, weight, 0.005f * weight);
    EXPECT_EQ(world.contacts().active_contacts.size(), 4u);
    const Eigen::Vector3f drift = world.position(box) - settled;
    EXPECT_LT(drift.head<2>().norm(), 1e-4f);
    EXPECT_LT(std::abs(drift.z()), 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Solvers, RestingBox, ::testing::ValuesIn(all_solvers()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace contact_test
