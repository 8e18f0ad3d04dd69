// Bodies on height-field terrain: a dropped sphere rests on a flat field
// carrying its weight, and a sphere that cannot turn sticks on a slope below
// the friction angle and slides with g(sin θ − μ cos θ) above it.

#include "contact_fixture.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace contact_test {
namespace {

constexpr float kG = 9.81f;
constexpr float kMu = 0.5f;
constexpr float kRadius = 0.1f;
constexpr float kCell = 0.5f;
constexpr std::uint64_t kRows = 9;
constexpr std::uint64_t kCols = 5;

const Solver& solver() {
    static const Solver s = all_solvers().front();
    return s;
}

/// Heights of a plane through (0, 0, z0) falling by `tan_theta` along +y,
/// across the rows, so a field laid out the wrong way round slopes uphill.
std::vector<float> slope_heights(float z0, float tan_theta) {
    std::vector<float> heights;
    for (std::uint64_t row = 0; row < kRows; ++row) {
        const float y = static_cast<float>(row) * kCell - static_cast<float>(kRows - 1) * kCell / 2.0f;
        heights.insert(heights.end(), kCols, z0 - tan_theta * y);
    }
    return heights;
}

TEST(HeightFieldTerrain, ADroppedSphereRestsOnFlatGroundCarryingItsWeight) {
    const float ground = 0.3f;
    const float m = 1.5f;
    SceneMaker scene;
    const std::uint64_t material = scene.add_material(contact_material(0.8f));
    const std::uint64_t ball = scene.add_free_body(sphere_inertia(m, kRadius));
    scene.add_collider(0, height_field(scene.add_height_field(kRows, kCols, slope_heights(ground, 0.0f), kCell)),
                       material);
    scene.add_collider(ball, sphere(kRadius), material);
    const auto model = scene.finish(step_options(solver()));
    ContactWorld world(model, solver().backend);
    // Off the grid lines, so the rest point lies inside one triangle.
    world.place(ball, {0.13f, -0.21f, ground + kRadius + 0.05f});

    world.step(1000);
    const Eigen::Vector3f settled = world.position(ball);
    Eigen::Vector3f force_sum = Eigen::Vector3f::Zero();
    const int steps = 500;
    for (int i = 0; i < steps; ++i) {
        world.step();
        force_sum += world.total_force();
    }
    // Within half a millimetre: the contact may hold the surfaces up to the margin apart.
    EXPECT_NEAR(world.position(ball).z() - ground, kRadius, 5e-4f);
    EXPECT_NEAR(force_sum.z() / steps, m * kG, 0.01f * m * kG);
    const Eigen::Vector3f drift = world.position(ball) - settled;
    EXPECT_LT(drift.head<2>().norm(), 1e-4f);
    EXPECT_LT(std::abs(drift.z()), 1e-3f);
}

/// A sphere on a translation-only body (it slides like a block instead of
/// rolling) touching a field sloping down along +y.
struct Slope {
    SceneMaker scene;
    std::uint64_t body = 0;
    rc::model::Model model;

    explicit Slope(float tan_theta) {
        const std::uint64_t material = scene.add_material(contact_material(kMu));
        body = scene.add_link(0, rc::model::joint::kTranslation, sphere_inertia(1.0f, kRadius));
        // Its centre starts at the origin, the margin away from the surface.
        const float z0 = -(kRadius + kMargin) * std::sqrt(1.0f + tan_theta * tan_theta);
        scene.add_collider(0, height_field(scene.add_height_field(kRows, kCols, slope_heights(z0, tan_theta), kCell)),
                           material);
        scene.add_collider(body, sphere(kRadius), material);
        model = scene.finish(step_options(solver()));
    }
};

TEST(HeightFieldTerrain, ASphereHoldsOnASlopeBelowTheFrictionAngle) {
    Slope slope(0.9f * kMu);
    ContactWorld world(slope.model, solver().backend);
    world.step(50);
    const Eigen::Vector3f start = world.position(slope.body);
    world.step(1000);
    EXPECT_LT((world.position(slope.body) - start).norm(), 1e-3f);
}

TEST(HeightFieldTerrain, ASphereSlidesDownASteeperSlopeAtTheKineticRate) {
    const float tan_theta = 1.4f * kMu;
    Slope slope(tan_theta);
    ContactWorld world(slope.model, solver().backend);
    const float theta = std::atan(tan_theta);
    const Eigen::Vector3f downhill(0.0f, std::cos(theta), -std::sin(theta));
    world.step(100);
    const int span = 250;
    const float s0 = world.position(slope.body).dot(downhill);
    world.step(span);
    const float s1 = world.position(slope.body).dot(downhill);
    world.step(span);
    const float s2 = world.position(slope.body).dot(downhill);
    const float h = static_cast<float>(span) * 0.002f;
    const float expected = kG * (std::sin(theta) - kMu * std::cos(theta));
    EXPECT_NEAR((s2 - 2.0f * s1 + s0) / (h * h), expected, 0.02f * expected);
    EXPECT_NEAR(world.position(slope.body).x(), 0.0f, 1e-3f);
}

}  // namespace
}  // namespace contact_test
