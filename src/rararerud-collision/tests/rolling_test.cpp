// A sphere rolling on a plane: rolling friction (condim 6) stops it, without
// it the sphere keeps rolling.

#include "test_support/contact_fixture.hpp"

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
    const auto surface = [&](scene::tsd::multibody::geom::Geometry g) {
        // Ball and plane both get this surface, so the case's condim holds on either side of the
        // contact.
        return with_contact(std::move(g), 0.8f, GetParam().condim, 0.0f, 0.02f);
    };
    auto scene = contact_world({free_ball("ball", 1.0f, r, {0.0f, 0.0f, r + kMargin}, surface(ball_geom(r)))}, GetParam().solver);
    scene.hierarchy.geoms.push_back(surface(plane_geom()));
    CompiledWorld world(scene::compile_world(std::move(scene), contact_plugins()), GetParam().solver.backend);
    const std::uint64_t ball = world.low_link("ball");
    // The spin matches the speed: v0 / r = 1.0 / 0.1 = 10 rad/s about y moves the lowest point
    // back at 1 m/s, cancelling the forward motion. The ball rolls without slipping from the
    // start, so sliding friction has no slip to brake and does not blur the comparison.
    world.set_velocity(ball, {v0, 0.0f, 0.0f}, {0.0f, v0 / r, 0.0f});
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
        // Condim 4 is the counter-case: it keeps slide and spin rows but has no roll rows.
        out.push_back({s, 4, false});
    }
    return out;
}

INSTANTIATE_TEST_SUITE_P(Solvers, RollingSphere, ::testing::ValuesIn(roll_cases()), [](const auto& info) {
    return info.param.solver.name + "_condim_" + std::to_string(info.param.condim);
});

}  // namespace
}  // namespace contact_test
