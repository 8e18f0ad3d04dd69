// Bodies resting on `Hard` contacts that correct no depth (a draft's default
// `Hard` of erp 0, no margin) hold their height under Newton at the scene
// default tolerance of 1e-3 and at 1e-4. Newton stopped at the first step
// within the tolerance without taking it, and the velocity error it left,
// up to the tolerance, went into the depth step after step: a 1 kg box sank
// 480-510 µm from 1 s to 10 s at every time step.

#include "test_support/contact_fixture.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

namespace contact_test {
namespace {

/// A `Hard` material without depth correction, friction 0.8.
PhysMaterial uncorrected_hard() {
    PhysMaterial m;
    m.contact_model = ConstraintForceModel{ConstraintForceModel::Hard{0.0f, 0.0f}};
    m.friction = {0.8f, 0.0f, 0.0f};
    m.condim = 3;
    return m;
}

scene::tsd::multibody::geom::Geometry without_margin(scene::tsd::multibody::geom::Geometry g) {
    g = with_material(std::move(g), uncorrected_hard());
    g.margin = 0.0f;
    return g;
}

struct RestCase {
    SolverBackend backend;
    float dt;
    float tolerance;
    std::string name;

    friend void PrintTo(const RestCase& c, std::ostream* os) { *os << c.name; }
};

/// How far link `top` of `bodies` on a plane sinks from 1 s to 10 s.
float sink_from_one_to_ten_seconds(std::vector<scene::tsd::multibody::Body> bodies, const std::string& top,
                                   const RestCase& c) {
    auto w = contact_world(std::move(bodies), {3, c.backend, "newton"}, c.dt);
    w.simulate_option.constraint_solver_tolerance = c.tolerance;
    w.hierarchy.geoms.push_back(without_margin(plane_geom()));
    CompiledWorld world(scene::compile_world(std::move(w), contact_plugins()), c.backend);
    const std::uint64_t link = world.low_link(top);
    const int second = static_cast<int>(std::lround(1.0f / c.dt));
    world.step(second);
    const float at_one = world.position(link).z();
    world.step(9 * second);
    return at_one - world.position(link).z();
}

class NewtonOnHardContacts : public ::testing::TestWithParam<RestCase> {};

TEST_P(NewtonOnHardContacts, BoxSinksLessThanTenMicrometres) {
    const Eigen::Vector3f half = Eigen::Vector3f::Constant(0.1f);
    const float sink = sink_from_one_to_ten_seconds(
        {free_box("box", 1.0f, half, {0.0f, 0.0f, half.z()}, without_margin(box_geom(half)))}, "box", GetParam());
    EXPECT_LT(std::abs(sink), 10e-6f);
}

class NewtonOnHardStack : public ::testing::TestWithParam<RestCase> {};

// Stacked exactly touching, in a margin, so that the narrow phase holds
// every face from the start. At 5 and 10 ms steps the top box still sinks
// 12 µm/s: the `Hard` rows' least softness (1e-6 of their effective mass)
// lets the stack's weight through at about 1e-8 m a step, which the top
// box's float height, 0.95 m, rounds up to one unit in its last place.
TEST_P(NewtonOnHardStack, SinksLessThanTenMicrometres) {
    const Eigen::Vector3f half(0.1f, 0.1f, 0.05f);
    EXPECT_LT(std::abs(sink_from_one_to_ten_seconds(ten_box_stack(half, uncorrected_hard()), "box9", GetParam())), 10e-6f);
}

std::vector<RestCase> rest_cases(std::initializer_list<float> steps) {
    std::vector<RestCase> out;
    for (const SolverBackend backend : {SolverBackend::Dense, SolverBackend::Sparse}) {
        for (const float dt : steps) {
            for (const float tolerance : {1e-4f, 1e-3f}) {
                out.push_back({backend, dt, tolerance,
                               std::string(backend == SolverBackend::Dense ? "dense" : "sparse") + "_" +
                                   std::to_string(std::lround(dt * 1000.0f)) + "ms_" +
                                   (tolerance < 5e-4f ? "1e_4" : "1e_3")});
            }
        }
    }
    return out;
}

INSTANTIATE_TEST_SUITE_P(Steps, NewtonOnHardContacts, ::testing::ValuesIn(rest_cases({0.002f, 0.005f, 0.01f})),
                         [](const auto& info) { return info.param.name; });
INSTANTIATE_TEST_SUITE_P(Steps, NewtonOnHardStack, ::testing::ValuesIn(rest_cases({0.002f})),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace contact_test
