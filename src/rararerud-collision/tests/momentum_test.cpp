// Two free bodies colliding without gravity keep their total momentum.

#include "test_support/contact_fixture.hpp"

#include <gtest/gtest.h>

namespace contact_test {
namespace {

// Sends a spinning ball and a heavier box at each other off centre, once per solver, and compares
// the summed linear momentum before and after. The run also counts steps with active contacts, so
// a miss cannot pass as conservation.
class Collision : public ::testing::TestWithParam<Solver> {};

TEST_P(Collision, KeepsTotalMomentum) {
    const float m1 = 1.0f;
    const float m2 = 3.0f;
    const Eigen::Vector3f half(0.1f, 0.15f, 0.2f);
    auto scene = contact_world({free_ball("a", m1, 0.1f, {-0.5f, 0.05f, 0.03f}, with_contact(ball_geom(0.1f), 0.6f)),
                                free_box("b", m2, half, {0.5f, 0.0f, 0.0f}, with_contact(box_geom(half), 0.6f))},
                               GetParam());
    scene.simulate_option.disable_gravity = true;
    CompiledWorld world(scene::compile_world(std::move(scene), contact_plugins()), GetParam().backend);
    const std::uint64_t a = world.low_link("a");
    const std::uint64_t b = world.low_link("b");
    // The bodies close at 2 m/s over a gap of 1.0 - 0.1 - 0.1 = 0.8 m, so they meet after about
    // 0.4 s.
    world.set_velocity(a, {1.5f, 0.0f, 0.1f}, {0.0f, 0.0f, 4.0f});
    world.set_velocity(b, {-0.5f, 0.02f, 0.0f});
    // eval() forces a real vector; returning the lazy Eigen expression could leave it referring to
    // temporaries that are gone.
    const auto momentum = [&] { return (m1 * world.velocity(a) + m2 * world.velocity(b)).eval(); };
    const Eigen::Vector3f before = momentum();
    std::size_t touching_steps = 0;
    for (int i = 0; i < 750; ++i) {
        world.step();
        touching_steps += contacts(world).active_contacts.empty() ? 0 : 1;
    }
    EXPECT_GT(touching_steps, 0u);
    EXPECT_LT((momentum() - before).norm(), 1e-4f);
    // The box started at -0.5 along x, so a larger value shows that the ball pushed it back.
    EXPECT_GT(world.velocity(b).x(), -0.5f);
}

INSTANTIATE_TEST_SUITE_P(Solvers, Collision, ::testing::ValuesIn(all_solvers()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace contact_test
