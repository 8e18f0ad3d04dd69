// A ball dropped into a container comes to rest on its floor when the
// container is cooked as convex parts, at every depth, and on its lid when
// cooked as one hull.

#include "test_support/contact_fixture.hpp"
#include "test_support/solid_meshes.hpp"

#include <rararerud_mesh_cooking/pipeline.hpp>
#include <rararerud_mesh_cooking/pipeline/runtime_shapes.hpp>
#include <rararerud_mesh_cooking/toolkit/canonicalize.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <limits>

namespace contact_test {
namespace {

namespace cooking = rararerud_mesh_cooking;
namespace meshes = rararerud_coacd::testing;
using tarquen_scene_descriptor::assets::MeshCollisionCookPolicy;
using tarquen_scene_descriptor::assets::MeshData;

constexpr float kBallRadius = 0.15f;
// The open boxes' floor and inner half width.
constexpr float kFloor = 0.1f;
constexpr float kInnerHalf = 0.4f;

std::vector<cooking::convex::ConvexHullData> cooked(const MeshData& container, MeshCollisionCookPolicy policy) {
    const auto mesh = cooking::toolkit::canonicalize_mesh(container).first;
    const cooking::pipeline::request::MeshCookRequest request{"cup", std::nullopt, 0, policy};
    auto cooked = cooking::pipeline::cook_mesh_request(request, mesh, {}, 64);
    if (auto* parts = std::get_if<cooking::pipeline::ConvexDecompositionCooked>(&cooked)) return std::move(parts->hulls);
    return {std::move(std::get<cooking::pipeline::SingleConvexCooked>(cooked).hull)};
}

struct Drop {
    std::size_t parts = 0;
    Eigen::Vector3f rest;
    Eigen::Vector3f velocity;
    /// Over the last second: the ball centre's largest distance from the
    /// vertical axis and its highest point.
    float widest = 0.0f;
    float highest = -std::numeric_limits<float>::infinity();
};

// The container's parts are hull colliders on the world link; the ball falls
// from half a unit above `top`, over the middle, for three seconds.
Drop drop_ball_into(const MeshData& container, float top, MeshCollisionCookPolicy policy) {
    const auto hulls = cooked(container, policy);
    SceneMaker scene;
    const std::uint64_t material = scene.add_material(contact_material(0.5f));
    const std::uint64_t ball = scene.add_free_body(sphere_inertia(0.5f, kBallRadius));
    scene.add_collider(ball, sphere(kBallRadius), material);
    for (std::uint64_t i = 0; i < hulls.size(); ++i) {
        scene.add_collider(0, {Shape::ConvexHull{i}}, material);
        scene.hull_bounds.push_back(hulls[i].bound);
    }
    auto model = scene.finish(step_options(all_solvers().front()));
    auto& complex = model.components_mut().get_mut<rcol::low::model::ComplexLowCollisionShapes>();
    for (const auto& hull : hulls) {
        complex.runtime_convex_hull_ids.push_back(complex.shapes.insert(
            phys_collision::shapes::CONVEX_HULL_KIND, cooking::pipeline::runtime_convex_hull(0, hull)));
    }
    ContactWorld world(model, all_solvers().front().backend);
    world.place(ball, {0.02f, -0.01f, top + 0.5f});
    world.step(1000);
    Drop drop{hulls.size()};
    for (int i = 0; i < 500; ++i) {
        world.step(1);
        drop.widest = std::max(drop.widest, world.position(ball).head<2>().norm());
        drop.highest = std::max(drop.highest, world.position(ball).z());
    }
    drop.rest = world.position(ball);
    drop.velocity = world.velocity(ball);
    return drop;
}

class OpenBoxDrop : public ::testing::TestWithParam<float> {};

TEST_P(OpenBoxDrop, TheDecomposedBoxHoldsTheBallOnItsFloor) {
    const float rim = GetParam();
    const Drop drop = drop_ball_into(meshes::open_box(rim), rim, MeshCollisionCookPolicy::ConvexDecomposition);
    EXPECT_GT(drop.parts, 1u);
    EXPECT_NEAR(drop.rest.z(), kFloor + kBallRadius, 0.01f);
    EXPECT_LT(drop.rest.head<2>().norm(), kInnerHalf - kBallRadius);
    EXPECT_LT(drop.velocity.norm(), 1e-2f);
}

// Rim height over the box's width of 1.
INSTANTIATE_TEST_SUITE_P(Depths, OpenBoxDrop, ::testing::Values(0.3f, 0.6f, 1.0f, 2.0f));

TEST(CupDrop, TheSingleHullBoxCarriesTheBallOnItsTop) {
    constexpr float kRim = 0.6f;
    const Drop drop = drop_ball_into(meshes::open_box(kRim), kRim, MeshCollisionCookPolicy::Default);
    EXPECT_EQ(drop.parts, 1u);
    EXPECT_NEAR(drop.rest.z(), kRim + kBallRadius, 0.01f);
    EXPECT_LT(drop.velocity.norm(), 1e-2f);
}

TEST(CupDrop, TheDecomposedMugHoldsTheBallOnItsFloor) {
    const Drop drop = drop_ball_into(meshes::mug(), 1.0f, MeshCollisionCookPolicy::ConvexDecomposition);
    EXPECT_NEAR(drop.rest.z(), kFloor + kBallRadius, 0.01f);
    EXPECT_LT(drop.rest.head<2>().norm(), kInnerHalf - kBallRadius);
    EXPECT_LT(drop.velocity.norm(), 1e-2f);
}

TEST(CupDrop, TheDecomposedBowlHoldsTheBallNearItsBottom) {
    constexpr float kInnerRadius = 0.45f;
    const Drop drop = drop_ball_into(meshes::bowl(), 0.0f, MeshCollisionCookPolicy::ConvexDecomposition);
    // On the round inner wall the ball's centre would lie the inner radius
    // less its own below the rim; the parts' flat faces, within the
    // threshold of the wall, lift it by less than a third of that. A round
    // bottom lets the ball roll to and fro: it stays within the middle third
    // of the bowl instead of coming to rest.
    EXPECT_GT(drop.rest.z(), -(kInnerRadius - kBallRadius) - 0.01f);
    EXPECT_LT(drop.highest, -(kInnerRadius - kBallRadius) + 0.1f);
    EXPECT_LT(drop.widest, kInnerRadius / 3.0f);
}

}  // namespace
}  // namespace contact_test
