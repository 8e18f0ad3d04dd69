// Ten `Hard` boxes stacked exactly touching, without a margin, stay where
// they were placed under 100 projected sweeps. Swept corner by corner, the
// unconverged sweeps loaded a face's four corners unequally, tilted the
// boxes by up to 7e-5 rad and friction turned the tilt into drift: 3 µm at
// 2 ms steps, 0.14 mm at 4 ms, up to 0.56 mm at 10 ms over ten seconds at a
// tolerance of 1e-8. Swept in one direction only, the few sweeps a resting
// step takes at the scene's tolerance left the stack swaying and leaning
// on: 17 / 43 µm (dense / sparse) at 10 ms steps and 1e-3.

#include "test_support/contact_fixture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <random>

namespace contact_test {
namespace {

PhysMaterial hard_material() {
    PhysMaterial m;
    m.friction = {0.8f, 0.0f, 0.0f};
    m.condim = 3;
    return m;
}

/// The largest sideways distance any box of the stack moves from where it
/// stood over 10 s at steps of `dt`; with `nudge`, every box first gets a
/// sideways velocity below 0.5 µm/s drawn from that seed.
float largest_drift(SolverBackend backend, float dt, float tolerance, std::optional<unsigned> nudge = std::nullopt) {
    const Eigen::Vector3f half(0.1f, 0.1f, 0.05f);
    const Solver solver{0, backend, "stack"};
    scene::tsd::World w = contact_world(ten_box_stack(half, hard_material()), solver, dt);
    w.simulate_option.override_contact_margin = 0.0f;
    w.simulate_option.constraint_solver_tolerance = tolerance;
    w.simulate_option.constraint_solver_iterations = 100;
    w.hierarchy.geoms.push_back(with_material(plane_geom(), hard_material()));
    CompiledWorld world(scene::compile_world(std::move(w), contact_plugins()), backend);
    world.forward();
    std::vector<std::uint64_t> boxes;
    std::vector<Eigen::Vector3f> start;
    for (int i = 0; i < 10; ++i) {
        boxes.push_back(world.low_link("box" + std::to_string(i)));
        start.push_back(world.position(boxes.back()));
    }
    if (nudge) {
        std::mt19937 draw(*nudge);
        std::uniform_real_distribution<float> speed(-0.5e-6f, 0.5e-6f);
        for (const std::uint64_t box : boxes) world.set_velocity(box, {speed(draw), speed(draw), 0.0f});
    }
    float drift = 0.0f;
    const int steps = static_cast<int>(std::lround(10.0f / dt));
    for (int k = 0; k < steps; ++k) {
        world.step();
        for (int i = 0; i < 10; ++i) drift = std::max(drift, (world.position(boxes[i]) - start[i]).head<2>().norm());
    }
    return drift;
}

struct TouchingStackCase {
    SolverBackend backend;
    float dt;
    float tolerance;
    const char* name;

    friend void PrintTo(const TouchingStackCase& c, std::ostream* os) { *os << c.name; }
};

class TouchingHardStack : public ::testing::TestWithParam<TouchingStackCase> {};

TEST_P(TouchingHardStack, StaysWithinTenMicrometresForTenSeconds) {
    const TouchingStackCase& c = GetParam();
    EXPECT_LT(largest_drift(c.backend, c.dt, c.tolerance), 10e-6f);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, TouchingHardStack,
    ::testing::Values(TouchingStackCase{SolverBackend::Dense, 0.002f, 1e-8f, "dense_2ms_tight"},
                      TouchingStackCase{SolverBackend::Dense, 0.002f, 1e-3f, "dense_2ms_loose"},
                      TouchingStackCase{SolverBackend::Dense, 0.004f, 1e-8f, "dense_4ms_tight"},
                      TouchingStackCase{SolverBackend::Dense, 0.004f, 1e-3f, "dense_4ms_loose"},
                      TouchingStackCase{SolverBackend::Dense, 0.01f, 1e-8f, "dense_10ms_tight"},
                      TouchingStackCase{SolverBackend::Dense, 0.01f, 1e-3f, "dense_10ms_loose"},
                      TouchingStackCase{SolverBackend::Sparse, 0.002f, 1e-8f, "sparse_2ms_tight"},
                      TouchingStackCase{SolverBackend::Sparse, 0.002f, 1e-3f, "sparse_2ms_loose"},
                      TouchingStackCase{SolverBackend::Sparse, 0.004f, 1e-8f, "sparse_4ms_tight"},
                      TouchingStackCase{SolverBackend::Sparse, 0.004f, 1e-3f, "sparse_4ms_loose"},
                      TouchingStackCase{SolverBackend::Sparse, 0.01f, 1e-8f, "sparse_10ms_tight"},
                      TouchingStackCase{SolverBackend::Sparse, 0.01f, 1e-3f, "sparse_10ms_loose"}),
    [](const auto& info) { return std::string(info.param.name); });

class NudgedTouchingHardStack : public ::testing::TestWithParam<SolverBackend> {};

// Where a resting stack goes is decided by its sway, and that is chaotic, so
// the stack at the scene's defaults (10 ms steps, tolerance 1e-3) is judged
// over twelve nudged starts. Swept one way only, 8 (dense) and 3 (sparse) of
// them moved a box 10 µm or more, the farthest 69 µm.
TEST_P(NudgedTouchingHardStack, RarelyMovesTenMicrometresInTenSeconds) {
    int over = 0;
    for (unsigned seed = 1; seed <= 12; ++seed) {
        const float drift = largest_drift(GetParam(), 0.01f, 1e-3f, seed);
        EXPECT_LT(drift, 20e-6f) << "seed " << seed;
        if (drift >= 10e-6f) ++over;
    }
    EXPECT_LE(over, 1);
}

INSTANTIATE_TEST_SUITE_P(Backends, NudgedTouchingHardStack, ::testing::Values(SolverBackend::Dense, SolverBackend::Sparse),
                         [](const auto& info) { return info.param == SolverBackend::Dense ? "dense" : "sparse"; });

}  // namespace
}  // namespace contact_test
