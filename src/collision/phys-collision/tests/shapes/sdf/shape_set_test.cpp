// SDF shapes in the shape container, queried without knowing their kind.

#include "phys_collision/shapes/container.hpp"
#include "phys_collision/shapes/sdf/shape.hpp"

#include "sampled_field.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace sdf_test;
using phys_collision::shapes::Ray;
using phys_collision::shapes::SDF_KIND;
using phys_collision::shapes::ShapeContainer;
using phys_collision::shapes::sdf::shape::SdfShape;

// Used for both the sampled distances and the surface bound, which have to describe the same
// sphere.
constexpr float kRadius = 0.5f;

TEST(SdfShapeSet, TheContainerAnswersForItsSdfShapesAndReportsFailedDistances) {
    ShapeContainer container;
    // The root box reaches ±1 but the surface bound only ±0.5, so the checks below can tell which
    // of them an answer came from.
    const auto sphere = container.insert(
        SDF_KIND, SdfShape(uniform_field(Aabb3{{-1, -1, -1}, {1, 1, 1}}, 4,
                                         [](const Eigen::Vector3f& p) { return sphere_distance(p, kRadius); }),
                           Aabb3{Eigen::Vector3f::Constant(-kRadius), Eigen::Vector3f::Constant(kRadius)}));
    // A single leaf too large for its extent to be a float: no query can be answered.
    const auto broken =
        container.insert(SDF_KIND, SdfShape(SdfOctreeField::from_leaves(Aabb3{{-3e38f, -1, -1}, {3e38f, 1, 1}}, 0,
                                                                        {{{-1, -1, -1, -1, 1, 1, 1, 1}, {}}}),
                                            Aabb3{}));
    ASSERT_NE(container.get<SdfShape>(SDF_KIND, sphere), nullptr);
    const auto& set = container.set(SDF_KIND);
    EXPECT_EQ(set.compute_aabb(sphere).max, Eigen::Vector3f(1, 1, 1));
    // Volume of the root box, 2 · 2 · 2, not of the sphere.
    EXPECT_EQ(set.compute_volume(sphere), 8.0f);
    // Distance from the origin to the farthest root corner, (1, 1, 1).
    EXPECT_FLOAT_EQ(set.max_radius_and_max_angular_expansion(sphere).first, std::sqrt(3.0f));
    // The exact value is 0.2 - 0.5; the tolerance leaves room for interpolation across cells 2/16
    // wide.
    EXPECT_NEAR(*set.signed_distance_to_point(sphere, {0.2f, 0, 0}), -0.3f, 0.01f);
    EXPECT_EQ(set.contains_point_with_threshold(sphere, {0, 0, 0.9f}, 0.01f), false);
    const auto hit = set.raycast(sphere, Ray{{-3, 0, 0}, {1, 0, 0}, 10.0f, 0});
    ASSERT_TRUE(hit.has_value());
    EXPECT_NEAR(hit->distance, 3.0f - kRadius, 0.01f);

    // An empty optional differs from both 0 and false, so a failed query cannot pass for a
    // touching or separated point.
    EXPECT_EQ(set.signed_distance_to_point(broken, {0, 0, 0}), std::nullopt);
    EXPECT_EQ(set.contains_point_with_threshold(broken, {0, 0, 0}, 0.01f), std::nullopt);

    // The key handed out by the original container must find the same shape in the copy.
    const ShapeContainer copy = container;
    EXPECT_EQ(copy.set(SDF_KIND).compute_volume(sphere), 8.0f);
}

}  // namespace
