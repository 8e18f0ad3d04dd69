// A ball dropped into a cup comes to rest on the cup's floor when the cup is
// cooked as convex parts, and on its lid when cooked as one hull.

#include "contact_fixture.hpp"

#include <rararerud_mesh_cooking/pipeline.hpp>
#include <rararerud_mesh_cooking/pipeline/runtime_shapes.hpp>
#include <rararerud_mesh_cooking/toolkit/canonicalize.hpp>

#include <gtest/gtest.h>

#include <array>

namespace contact_test {
namespace {

namespace cooking = rararerud_mesh_cooking;
using tarquen_scene_descriptor::assets::MeshCollisionCookPolicy;
using tarquen_scene_descriptor::assets::MeshData;

constexpr float kOuterHalf = 0.5f;
constexpr float kInnerHalf = 0.4f;
constexpr float kFloor = 0.1f;
constexpr float kRim = 0.6f;
constexpr float kBallRadius = 0.15f;

// An open box standing on z = 0, each face wound counter-clockwise seen from
// outside.
MeshData cup() {
    MeshData mesh;
    mesh.name = "cup";
    mesh.triangles.emplace();
    const auto quad = [&](const std::array<Eigen::Vector3f, 4>& corners) {
        const auto n = static_cast<std::uint32_t>(mesh.vertices.size());
        mesh.vertices.insert(mesh.vertices.end(), corners.begin(), corners.end());
        mesh.triangles->push_back({n, n + 1, n + 2});
        mesh.triangles->push_back({n, n + 2, n + 3});
    };
    const std::array<Eigen::Vector2f, 4> square = {Eigen::Vector2f(-1, -1), Eigen::Vector2f(1, -1),
                                                    Eigen::Vector2f(1, 1), Eigen::Vector2f(-1, 1)};
    const auto outer = [&](int k, float z) {
        const Eigen::Vector2f c = kOuterHalf * square[k % 4];
        return Eigen::Vector3f(c.x(), c.y(), z);
    };
    const auto inner = [&](int k, float z) {
        const Eigen::Vector2f c = kInnerHalf * square[k % 4];
        return Eigen::Vector3f(c.x(), c.y(), z);
    };
    quad({outer(0, 0), outer(3, 0), outer(2, 0), outer(1, 0)});
    quad({inner(0, kFloor), inner(1, kFloor), inner(2, kFloor), inner(3, kFloor)});
    for (int k = 0; k < 4; ++k) {
        quad({outer(k, 0), outer(k + 1, 0), outer(k + 1, kRim), outer(k, kRim)});
        quad({outer(k, kRim), outer(k + 1, kRim), inner(k + 1, kRim), inner(k, kRim)});
        quad({inner(k, kFloor), inner(k, kRim), inner(k + 1, kRim), inner(k + 1, kFloor)});
    }
    return mesh;
}

std::vector<cooking::convex::ConvexHullData> cooked_cup(MeshCollisionCookPolicy policy) {
    const auto mesh = cooking::toolkit::canonicalize_mesh(cup()).first;
    const cooking::pipeline::request::MeshCookRequest request{"cup", std::nullopt, 0, policy};
    auto cooked = cooking::pipeline::cook_mesh_request(request, mesh, {}, 64);
    if (auto* parts = std::get_if<cooking::pipeline::ConvexDecompositionCooked>(&cooked)) return std::move(parts->hulls);
    return {std::move(std::get<cooking::pipeline::SingleConvexCooked>(cooked).hull)};
}

struct Drop {
    std::size_t parts = 0;
    Eigen::Vector3f rest;
    Eigen::Vector3f velocity;
};

// The cup's parts are hull colliders on the world link; the ball falls from
// above the cup's middle for three seconds.
Drop drop_ball_into(MeshCollisionCookPolicy policy) {
    const auto hulls = cooked_cup(policy);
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
    world.place(ball, {0.02f, -0.01f, kRim + 0.5f});
    world.step(1500);
    return {hulls.size(), world.position(ball), world.velocity(ball)};
}

TEST(CupDrop, TheDecomposedCupHoldsTheBallOnItsFloor) {
    const Drop drop = drop_ball_into(MeshCollisionCookPolicy::ConvexDecomposition);
    EXPECT_GT(drop.parts, 1u);
    EXPECT_NEAR(drop.rest.z(), kFloor + kBallRadius, 0.01f);
    EXPECT_LT(drop.rest.head<2>().norm(), kInnerHalf - kBallRadius);
    EXPECT_LT(drop.velocity.norm(), 1e-2f);
}

TEST(CupDrop, TheSingleHullCupCarriesTheBallOnItsTop) {
    const Drop drop = drop_ball_into(MeshCollisionCookPolicy::Default);
    EXPECT_EQ(drop.parts, 1u);
    EXPECT_NEAR(drop.rest.z(), kRim + kBallRadius, 0.01f);
    EXPECT_LT(drop.velocity.norm(), 1e-2f);
}

}  // namespace
}  // namespace contact_test
