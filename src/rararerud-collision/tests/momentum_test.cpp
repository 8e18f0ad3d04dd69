// Two free bodies colliding without gravity keep their total momentum.

#include "contact_fixture.hpp"

#include <gtest/gtest.h>

namespace contact_test {
namespace {

class Collision : public ::testing::TestWithParam<Solver> {};

TEST_P(Collision, KeepsTotalMomentum) {
    SceneMaker scene;
    const std::uint64_t material = scene.add_material(contact_material(0.6f));
    const float m1 = 1.0f;
    const float m2 = 3.0f;
    const std::uint64_t a = scene.add_free_body(sphere_inertia(m1, 0.1f));
    scene.add_collider(a, sphere(0.1f), material);
    const std::uint64_t b = scene.add_free_body(box_inertia(m2, Eigen::Vector3f(0.1f, 0.15f, 0.2f)));
    scene.add_collider(b, cuboid(0.1f, 0.15f, 0.2f), material);
    auto options = step_options(GetParam());
    options.disable_gravity = true;
    const auto model = scene.finish(options);
    ContactWorld world(model, GetParam().backend);
    world.place(a, {-0.5f, 0.05f, 0.03f}, {1.5f, 0.0f, 0.1f}, {0.0f, 0.0f, 4.0f});
    world.place(b, {0.5f, 0.0f, 0.0f}, {-0.5f, 0.02f, 0.0f});
    const auto momentum = [&] { return (m1 * world.velocity(a) + m2 * world.velocity(b)).eval(); };
    const Eigen::Vector3f before = momentum();
    std::size_t touching_steps = 0;
    for (int i = 0; i < 750; ++i) {
        world.step();
        touching_steps += world.contacts().active_contacts.empty() ? 0 : 1;
    }
    EXPECT_GT(touching_steps, 0u);
    EXPECT_LT((momentum() - before).norm(), 1e-4f);
    EXPECT_GT(world.velocity(b).x(), -0.5f);
}

INSTANTIATE_TEST_SUITE_P(Solvers, Collision, ::testing::ValuesIn(all_solvers()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace contact_test
