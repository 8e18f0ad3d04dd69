// A convex-hull collider answers rays as the box it encloses: from outside,
// from inside when asked, and not at all from inside otherwise.

#include "ray_scene.hpp"

#include "rararerud_collision/low/model.hpp"

#include "phys_collision/shapes/container.hpp"
#include "phys_collision/shapes/convex_hull/convex_hull.hpp"
#include "phys_geom/convex_hull/build_convex_mesh.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace ray_test;
using Eigen::Vector3f;

const Vector3f kHalfExtents(0.5f, 0.75f, 1.0f);
const Vector3f kPlace(4.0f, 1.0f, 0.5f);
const Eigen::Quaternionf kTurn(Eigen::AngleAxisf(0.4f, Vector3f(1, 2, 3).normalized()));

phys_collision::shapes::convex_hull::ConvexHull box_hull() {
    std::vector<Vector3f> corners;
    for (int c = 0; c < 8; ++c) {
        corners.push_back(kHalfExtents.cwiseProduct(
            Vector3f((c & 1) ? 1.0f : -1.0f, (c & 2) ? 1.0f : -1.0f, (c & 4) ? 1.0f : -1.0f)));
    }
    const auto mesh = phys_geom::convex_hull::build_convex_mesh(std::move(corners), false);
    return phys_collision::shapes::convex_hull::build_hull_from_convex_mesh(mesh.mesh).hull;
}

/// One collider alone on a mocap body, turned and placed off the origin;
/// a hull collider gets its runtime hull.
struct Single {
    rc::model::Model model;
    rc::sim::World world;

    static rc::model::Model make(const Shape& shape) {
        SceneMaker maker;
        const bool hull = std::holds_alternative<Shape::ConvexHull>(shape.value);
        if (hull) maker.hull_bounds.push_back({-kHalfExtents, kHalfExtents});
        maker.add_collider(ColliderParent::mocap(maker.add_mocap(kPlace, kTurn)), shape);
        rc::model::Model model = maker.finish();
        if (hull) {
            auto& complex =
                model.components_mut().get_mut<rararerud_collision::low::model::ComplexLowCollisionShapes>();
            complex.runtime_convex_hull_ids = {complex.shapes.insert(phys_collision::shapes::CONVEX_HULL_KIND,
                                                                     box_hull())};
        }
        return model;
    }

    explicit Single(const Shape& shape) : model(make(shape)), world(model, broad_phase_graph()) { world.step(); }

    std::optional<RaycastResult> cast(const RaycastInfo& ray) {
        return RaycastContext(model, world.state).cast_closest(ray);
    }
};

TEST(ConvexHullRaycast, AHullColliderAnswersAsItsBoxDoes) {
    Single hull(Shape{Shape::ConvexHull{0}});
    Single box(Shape{Shape::Cuboid{kHalfExtents}});
    const Vector3f inside = kPlace + kTurn * Vector3f(0.1f, -0.2f, 0.3f);
    const std::vector<RaycastInfo> rays = {
        info(Vector3f(0, 0, 0), kPlace, 100.0f),
        info(kPlace + Vector3f(0.2f, 5, -0.1f), -Vector3f::UnitY(), 100.0f),
        info(kPlace + Vector3f(-3, 0.1f, 4), Vector3f(3, 0, -4), 100.0f),
        info(inside, Vector3f(1, 1, 0), 100.0f, true),
        info(inside, Vector3f(1, 1, 0), 100.0f, false),
        info(Vector3f(0, 0, 0), kPlace, 1.0f),
        info(Vector3f(0, 0, 0), -kPlace, 100.0f),
    };
    for (const RaycastInfo& ray : rays) {
        SCOPED_TRACE(::testing::Message() << "origin " << ray.ray.origin.transpose() << " direction "
                                          << ray.ray.direction.transpose() << " inside hit " << ray.enable_inside_hit);
        const auto expected = box.cast(ray);
        const auto got = hull.cast(ray);
        ASSERT_EQ(got.has_value(), expected.has_value());
        if (!expected) continue;
        EXPECT_NEAR(got->distance, expected->distance, 1e-5f);
        EXPECT_TRUE(got->normal.isApprox(expected->normal, 1e-5f)) << got->normal.transpose();
    }
    // The hits themselves, so the comparison cannot pass on two misses.
    EXPECT_TRUE(hull.cast(rays[0]));
    const auto from_inside = hull.cast(rays[3]);
    ASSERT_TRUE(from_inside);
    EXPECT_EQ(from_inside->distance, 0.0f);
    EXPECT_FALSE(hull.cast(rays[4]));
}

TEST(ConvexHullRaycast, AHullIndexWithoutARuntimeHullIsAMiss) {
    SceneMaker maker;
    maker.hull_bounds.push_back({-kHalfExtents, kHalfExtents});
    maker.add_collider(ColliderParent::mocap(maker.add_mocap(kPlace, kTurn)), {Shape::ConvexHull{0}});
    rc::model::Model model = maker.finish();
    rc::sim::World world(model, broad_phase_graph());
    world.step();
    EXPECT_FALSE(RaycastContext(model, world.state).cast_closest(info(Vector3f(0, 0, 0), kPlace, 100.0f)));
}

}  // namespace
