// Ten `Hard` boxes stacked exactly touching, without a margin, stay where
// they were placed under 100 projected sweeps. Swept corner by corner, the
// unconverged sweeps loaded a face's four corners unequally, tilted the
// boxes by up to 7e-5 rad and friction turned the tilt into drift: 3 µm at
// 2 ms steps, 0.14 mm at 4 ms, up to 0.56 mm at 10 ms over ten seconds at a
// tolerance of 1e-8.

#include "test_support/contact_fixture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace contact_test {
namespace {

struct TouchingStackCase {
    SolverBackend backend;
    float dt;
    float tolerance;
    const char* name;

    friend void PrintTo(const TouchingStackCase& c, std::ostream* os) { *os << c.name; }
};

class TouchingHardStack : public ::testing::TestWithParam<TouchingStackCase> {};

PhysMaterial hard_material() {
    PhysMaterial m;
    m.friction = {0.8f, 0.0f, 0.0f};
    m.condim = 3;
    return m;
}

TEST_P(TouchingHardStack, StaysWithinTenMicrometresForTenSeconds) {
    const TouchingStackCase& c = GetParam();
    const Eigen::Vector3f half(0.1f, 0.1f, 0.05f);
    const Solver solver{0, c.backend, c.name};
    scene::tsd::World w = contact_world(ten_box_stack(half, hard_material()), solver, c.dt);
    w.simulate_option.override_contact_margin = 0.0f;
    w.simulate_option.constraint_solver_tolerance = c.tolerance;
    w.simulate_option.constraint_solver_iterations = 100;
    w.hierarchy.geoms.push_back(with_material(plane_geom(), hard_material()));
    CompiledWorld world(scene::compile_world(std::move(w), contact_plugins()), c.backend);
    std::vector<std::uint64_t> boxes;
    std::vector<Eigen::Vector3f> start;
    for (int i = 0; i < 10; ++i) {
        boxes.push_back(world.low_link("box" + std::to_string(i)));
        start.push_back(world.position(boxes.back()));
    }
    std::vector<float> drift(10, 0.0f);
    const int steps = static_cast<int>(std::lround(10.0f / c.dt));
    for (int k = 0; k < steps; ++k) {
        world.step();
        for (int i = 0; i < 10; ++i) {
            drift[i] = std::max(drift[i], (world.position(boxes[i]) - start[i]).head<2>().norm());
        }
    }
    for (int i = 0; i < 10; ++i) EXPECT_LT(drift[i], 10e-6f) << "box " << i;
}

// At 10 ms steps and a tolerance of 1e-3 the stack still moves 17-43 µm.
INSTANTIATE_TEST_SUITE_P(
    Steps, TouchingHardStack,
    ::testing::Values(TouchingStackCase{SolverBackend::Dense, 0.002f, 1e-8f, "dense_2ms_tight"},
                      TouchingStackCase{SolverBackend::Dense, 0.002f, 1e-3f, "dense_2ms_loose"},
                      TouchingStackCase{SolverBackend::Dense, 0.004f, 1e-8f, "dense_4ms_tight"},
                      TouchingStackCase{SolverBackend::Dense, 0.004f, 1e-3f, "dense_4ms_loose"},
                      TouchingStackCase{SolverBackend::Dense, 0.01f, 1e-8f, "dense_10ms_tight"},
                      TouchingStackCase{SolverBackend::Sparse, 0.002f, 1e-8f, "sparse_2ms_tight"},
                      TouchingStackCase{SolverBackend::Sparse, 0.002f, 1e-3f, "sparse_2ms_loose"},
                      TouchingStackCase{SolverBackend::Sparse, 0.004f, 1e-8f, "sparse_4ms_tight"},
                      TouchingStackCase{SolverBackend::Sparse, 0.004f, 1e-3f, "sparse_4ms_loose"},
                      TouchingStackCase{SolverBackend::Sparse, 0.01f, 1e-8f, "sparse_10ms_tight"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace contact_test
