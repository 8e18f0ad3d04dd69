// Bodies on height-field terrain: a dropped sphere rests on a flat field
// carrying its weight, and a sphere that cannot turn sticks on a slope below
// the friction angle and slides with g(sin θ − μ cos θ) above it.

#include "test_support/contact_fixture.hpp"

#include "rararerud_hl/asset.hpp"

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

/// `bodies` over a height field of `heights` named "terrain" on the world,
/// compiled with the field as a loaded asset.
rc::model::Model on_terrain(std::vector<scene::tsd::multibody::Body> bodies, std::vector<float> heights, float mu) {
    auto w = contact_world(std::move(bodies), solver());
    auto terrain = with_contact(scene::geom(ShapeType::HField, {0, 0, 0}), mu);
    terrain.hfield = "terrain";
    w.hierarchy.geoms.push_back(terrain);
    rc::model::hfield::HField field;
    field.name = "terrain";
    field.nrow = kRows;
    field.ncol = kCols;
    field.cell_size = {kCell, kCell};
    const auto [low, high] = std::minmax_element(heights.begin(), heights.end());
    const float hx = static_cast<float>(kCols - 1) * kCell / 2.0f;
    const float hy = static_cast<float>(kRows - 1) * kCell / 2.0f;
    field.bound = {Eigen::Vector3f(-hx, -hy, *low), Eigen::Vector3f(hx, hy, *high)};
    field.heights = std::move(heights);
    rararerud_hl::asset::AssetLoadOutput assets;
    std::vector<rc::model::hfield::HField> fields{std::move(field)};
    assets.hfields = vorrik_utils::asset::AssetSet<rc::model::hfield::HField>(std::move(fields));
    return rararerud_hl::tsd2model::compile_loaded(w, std::move(assets), contact_plugins(), {});
}

TEST(HeightFieldTerrain, ADroppedSphereRestsOnFlatGroundCarryingItsWeight) {
    const float ground = 0.3f;
    const float m = 1.5f;
    // Off the grid lines, so the rest point lies inside one triangle.
    CompiledWorld world(on_terrain({free_ball("ball", m, kRadius, {0.13f, -0.21f, ground + kRadius + 0.05f},
                                              with_contact(ball_geom(kRadius), 0.8f))},
                                   slope_heights(ground, 0.0f), 0.8f),
                        solver().backend);
    const std::uint64_t ball = world.low_link("ball");

    world.step(1000);
    const Eigen::Vector3f settled = world.position(ball);
    Eigen::Vector3f force_sum = Eigen::Vector3f::Zero();
    const int steps = 500;
    for (int i = 0; i < steps; ++i) {
        world.step();
        force_sum += total_force(world);
    }
    // Within half a millimetre: the contact may hold the surfaces up to the margin apart.
    EXPECT_NEAR(world.position(ball).z() - ground, kRadius, 5e-4f);
    EXPECT_NEAR(force_sum.z() / steps, m * kG, 0.01f * m * kG);
    const Eigen::Vector3f drift = world.position(ball) - settled;
    EXPECT_LT(drift.head<2>().norm(), 1e-4f);
    EXPECT_LT(std::abs(drift.z()), 1e-3f);
}

/// A sphere on a body that only translates (three slides: it slides like a
/// block instead of rolling) touching a field sloping down along +y.
struct Slope {
    CompiledWorld world;
    std::uint64_t body;

    explicit Slope(float tan_theta) : world(terrain(tan_theta), solver().backend), body(world.low_link("slider")) {}

    static rc::model::Model terrain(float tan_theta) {
        auto slider = scene::massive(scene::with_geom(scene::link("slider"), with_contact(ball_geom(kRadius), kMu)), 1.0f,
                                     Eigen::Vector3f::Constant(0.4f * kRadius * kRadius));
        const Eigen::Vector3f axes[] = {Eigen::Vector3f::UnitX(), Eigen::Vector3f::UnitY(), Eigen::Vector3f::UnitZ()};
        for (const Eigen::Vector3f& axis : axes) {
            slider.joints.push_back(scene::joint(std::nullopt, scene::JointType::Slide, axis));
        }
        // Its centre starts at the origin, the margin away from the surface.
        const float z0 = -(kRadius + kMargin) * std::sqrt(1.0f + tan_theta * tan_theta);
        return on_terrain({scene::body(slider)}, slope_heights(z0, tan_theta), kMu);
    }
};

TEST(HeightFieldTerrain, ASphereHoldsOnASlopeBelowTheFrictionAngle) {
    Slope slope(0.9f * kMu);
    CompiledWorld& world = slope.world;
    world.step(50);
    const Eigen::Vector3f start = world.position(slope.body);
    world.step(1000);
    EXPECT_LT((world.position(slope.body) - start).norm(), 1e-3f);
}

TEST(HeightFieldTerrain, ASphereSlidesDownASteeperSlopeAtTheKineticRate) {
    const float tan_theta = 1.4f * kMu;
    Slope slope(tan_theta);
    CompiledWorld& world = slope.world;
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
