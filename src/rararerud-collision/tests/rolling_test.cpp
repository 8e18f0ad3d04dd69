// A sphere rolling on a plane: rolling friction (condim 6) stops it, without
// it the sphere keeps rolling.

#include "contact_fixture.hpp"

#include <gtest/gtest.h>

namespace contact_test {
namespace {

struct RollCase {
    Solver solver;
    std::uint8_t condim;
    bool stops;
};

class RollingSphere : public ::testing::TestWithParam<RollCase> {};

TEST_P(RollingSphere, StopsOnlyWithRollingFriction) {
    const float r = 0.1f;
    const float v0 = 1.0f;
    SceneMaker scene;
    const std::uint64_t material = scene.add_material(contact_material(0.8f, GetParam().condim, 0.0f, 0.02f));
    const std::uint64_t ball = scene.add_free_body(sphere_inertia(1.0f, r));
    scene.add_collider(0, plane(), material);
    scene.add_collider(ball, sphere(r), material);
    const auto model = scene.finish(step_options(GetParam().solver));
    ContactWorld world(model, GetParam().solver.backend);
    world.place(ball, {0.0f, 0.0f, r + kMargin}, {v0, 0.0f, 0.0f}, {0.0f, v0 / r, 0.0f});
    world.step(1000);
    const float speed = world.velocity(ball).head<2>().norm();
    if (GetParam().stops) {
        EXPECT_LT(speed, 0.01f * v0);
    } else {
        EXPECT_GT(speed, 0.95f * v0);
    }
}

std::vector<RollCase> roll_cases() {
    std::vector<RollCase> out;
    for (const Solver& s : all_solvers()) {
        out.push_back({s, 6, true});
        out.push_back({s, 4, false});
    }
    return out;
}

INSTANTIATE_TEST_SUITE_P(Solvers, RollingSphere, ::testing::ValuesIn(roll_cases()), [](const auto& info) {
    return info.param.solver.name + "_condim_" + std::to_string(info.param.condim);
});

}  // namespace
}  // namespace contact_test
