// A block on an incline (gravity tilted by θ against a level plane) sticks
// while tan θ < μ and slides with g(sin θ − μ cos θ) above it, for every
// friction model that has friction.

#include "test_support/contact_fixture.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace contact_test {
namespace {

// Each case builds its own one-block world, steps it and compares the block's travel with Coulomb
// friction. Incline::scene_of describes the scene, and the constructor compiles it for the
// solver's backend and looks up the block's link. The tests then step that world and read
// positions from it. The stick test runs for every pairing made by stick_cases, the slide test
// once per solver with the default friction_model of 2.
constexpr float kMu = 0.5f;
constexpr float kG = 9.81f;

/// A block resting on a level plane, gravity tilted so that tan θ = `tan_theta`.
struct Incline {
    CompiledWorld world;
    // Must stay declared after world: members initialise in declaration order, and this one is
    // looked up in the compiled world.
    std::uint64_t block;

    Incline(const Solver& solver, float tan_theta, std::uint64_t friction_model = 2)
        : world(scene::compile_world(scene_of(solver, tan_theta, friction_model), contact_plugins()), solver.backend),
          block(world.low_link("block")) {}

    static scene::tsd::World scene_of(const Solver& solver, float tan_theta, std::uint64_t friction_model) {
        const Eigen::Vector3f half = Eigen::Vector3f::Constant(0.1f);
        auto out = contact_world({free_box("block", 1.0f, half, {0.0f, 0.0f, 0.1f + kMargin}, with_contact(box_geom(half), kMu))},
                                 solver);
        out.hierarchy.geoms.push_back(with_contact(plane_geom(), kMu));
        const float theta = std::atan(tan_theta);
        // Gravity keeps its length kG. Per unit mass it pulls g sin θ along +x and presses g cos θ
        // onto the plane, so the ratio of the two is tan_theta.
        out.simulate_option.gravity = {kG * std::sin(theta), 0.0f, -kG * std::cos(theta)};
        out.simulate_option.friction_model = friction_model;
        return out;
    }
};

struct StickCase {
    Solver solver;
    std::uint64_t friction_model;
};

class InclineStick : public ::testing::TestWithParam<StickCase> {};

TEST_P(InclineStick, HoldsBelowTheThreshold) {
    Incline incline(GetParam().solver, 0.9f * kMu, GetParam().friction_model);
    CompiledWorld& world = incline.world;
    // Lets the block close its starting gap of kMargin first, so that settling is not counted as
    // creep.
    world.step(50);
    const Eigen::Vector3f start = world.position(incline.block);
    world.step(1000);
    EXPECT_LT((world.position(incline.block) - start).head<2>().norm(), 1e-3f);
}

std::vector<StickCase> stick_cases() {
    std::vector<StickCase> out;
    for (const Solver& s : all_solvers()) {
        for (std::uint64_t n : {1u, 2u, 4u}) out.push_back({s, n});
    }
    return out;
}

INSTANTIATE_TEST_SUITE_P(FrictionModels, InclineStick, ::testing::ValuesIn(stick_cases()), [](const auto& info) {
    return info.param.solver.name + "_directions_" + std::to_string(info.param.friction_model);
});

class InclineSlide : public ::testing::TestWithParam<Solver> {};

TEST_P(InclineSlide, AcceleratesAtTheKineticRate) {
    const float tan_theta = 1.4f * kMu;
    Incline incline(GetParam(), tan_theta);
    CompiledWorld& world = incline.world;
    world.step(100);
    const int span = 250;
    const float x0 = world.position(incline.block).x();
    world.step(span);
    const float x1 = world.position(incline.block).x();
    world.step(span);
    const float x2 = world.position(incline.block).x();
    const float h = static_cast<float>(span) * 0.002f;
    const float theta = std::atan(tan_theta);
    const float expected = kG * (std::sin(theta) - kMu * std::cos(theta));
    // The second difference cancels the starting position and speed, leaving a·h². With tan θ =
    // 0.7 and h = 0.5 s, the expected rate is about 1.61 m/s², or 0.40 m here.
    EXPECT_NEAR((x2 - 2.0f * x1 + x0) / (h * h), expected, 0.02f * expected);
}

INSTANTIATE_TEST_SUITE_P(Solvers, InclineSlide, ::testing::ValuesIn(all_solvers()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace contact_test
