// A block on an incline (gravity tilted by θ against a level plane) sticks
// while tan θ < μ and slides with g(sin θ − μ cos θ) above it, for every
// friction model that has friction.

#include "contact_fixture.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace contact_test {
namespace {

constexpr float kMu = 0.5f;
constexpr float kG = 9.81f;

struct Incline {
    SceneMaker scene;
    std::uint64_t block = 0;

    Incline() {
        const std::uint64_t material = scene.add_material(contact_material(kMu));
        block = scene.add_free_body(box_inertia(1.0f, Eigen::Vector3f::Constant(0.1f)));
        scene.add_collider(0, plane(), material);
        scene.add_collider(block, cuboid(0.1f, 0.1f, 0.1f), material);
    }

    static rc::model::options::Options options(const Solver& solver, float tan_theta) {
        auto o = step_options(solver);
        const float theta = std::atan(tan_theta);
        o.gravity = kG * Eigen::Vector3f(std::sin(theta), 0.0f, -std::cos(theta));
        return o;
    }
};

struct StickCase {
    Solver solver;
    std::uint64_t friction_model;
};

class InclineStick : public ::testing::TestWithParam<StickCase> {};

TEST_P(InclineStick, HoldsBelowTheThreshold) {
    Incline incline;
    const auto model = incline.scene.finish(Incline::options(GetParam().solver, 0.9f * kMu),
                                            {.friction_model = GetParam().friction_model});
    ContactWorld world(model, GetParam().solver.backend);
    world.place(incline.block, {0.0f, 0.0f, 0.1f + kMargin});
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
    Incline incline;
    const auto model = incline.scene.finish(Incline::options(GetParam(), tan_theta));
    ContactWorld world(model, GetParam().backend);
    world.place(incline.block, {0.0f, 0.0f, 0.1f + kMargin});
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
    EXPECT_NEAR((x2 - 2.0f * x1 + x0) / (h * h), expected, 0.02f * expected);
}

INSTANTIATE_TEST_SUITE_P(Solvers, InclineSlide, ::testing::ValuesIn(all_solvers()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace contact_test
