#include "phys_collision/shapes/sdf/shape.hpp"

#include "sampled_field.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace {

using namespace sdf_test;
using morton_octree::key::MortonKey;
using phys_collision::shapes::sdf::shape::SdfRayHit;
using phys_collision::shapes::sdf::shape::SdfShape;

constexpr float kRadius = 0.5f;
// Interpolation error of the sampled sphere near its surface, with room to spare.
constexpr float kFieldTolerance = 0.01f;
// The sampled gradient turns by at most about a cell diagonal (0.108) over the
// distance to the centre less that diagonal.
const float kNormalCosine = std::cos(0.3f);

const SdfShape& sphere_shape() {
    static const SdfShape shape(uniform_field(Aabb3{{-1, -1, -1}, {1, 1, 1}}, 5,
                                              [](const Eigen::Vector3f& p) { return sphere_distance(p, kRadius); }),
                                Aabb3{{-kRadius, -kRadius, -kRadius}, {kRadius, kRadius, kRadius}});
    return shape;
}

// A field whose only leaf is too large for its extent to be a float.
SdfShape unqueryable_shape() {
    return SdfShape(SdfOctreeField::from_leaves(Aabb3{{-3e38f, -1, -1}, {3e38f, 1, 1}}, 0,
                                                {{{-1, -1, -1, -1, 1, 1, 1, 1}, MortonKey{}}}),
                    Aabb3{});
}

TEST(SdfShape, BoundsAndExpansionComeFromTheRootBound) {
    const SdfShape& sphere = sphere_shape();
    EXPECT_EQ(sphere.compute_aabb().max, Eigen::Vector3f(1, 1, 1));
    EXPECT_EQ(sphere.compute_volume(), 8.0f);
    EXPECT_EQ(sphere.surface_bound().max, Eigen::Vector3f::Constant(kRadius));
    const SdfShape offset(
        SdfOctreeField::from_leaves(Aabb3{{-1, -2, 0}, {3, 1, 1}}, 0, {{{0, 0, 0, 0, 1, 1, 1, 1}, MortonKey{}}}),
        Aabb3{});
    EXPECT_EQ(offset.compute_volume(), 12.0f);
    const auto [radius, angular] = offset.max_radius_and_max_angular_expansion();
    EXPECT_FLOAT_EQ(radius, std::sqrt(14.0f));
    EXPECT_EQ(angular, radius);
}

TEST(SdfShape, SignedDistanceIsTheFieldInsideAndTheBoxDistanceOutside) {
    const SdfShape& sphere = sphere_shape();
    EXPECT_NEAR(*sphere.signed_distance_to_point({0.1f, 0.2f, -0.3f}), std::sqrt(0.14f) - kRadius, kFieldTolerance);
    EXPECT_FLOAT_EQ(*sphere.signed_distance_to_point({3, 0, 0}), 2.0f);
    EXPECT_FLOAT_EQ(*sphere.signed_distance_to_point({2, -2, 0.5f}), std::sqrt(2.0f));
}

TEST(SdfShape, FailedDistanceQueriesAreReportedNotZero) {
    EXPECT_EQ(unqueryable_shape().signed_distance_to_point({0, 0, 0}), std::nullopt);
    EXPECT_EQ(unqueryable_shape().contains_point_with_threshold({0, 0, 0}, 0.01f), std::nullopt);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(sphere_shape().signed_distance_to_point({nan, 0, 0}), std::nullopt);
    EXPECT_EQ(sphere_shape().contains_point_with_threshold({nan, 0, 0}, 0.01f), std::nullopt);
}

TEST(SdfShape, ContainmentIsUndecidedNearTheSurface) {
    const SdfShape& sphere = sphere_shape();
    EXPECT_EQ(sphere.contains_point_with_threshold({0, 0, 0}, 0.01f), true);
    EXPECT_EQ(sphere.contains_point_with_threshold({0, 0.8f, 0}, 0.01f), false);
    EXPECT_EQ(sphere.contains_point_with_threshold({0, 3, 0}, 0.01f), false);
    EXPECT_EQ(sphere.contains_point_with_threshold({0, 0, 0.5f}, 0.05f), std::nullopt);
}

TEST(SdfShape, RaysFromOutsideHitTheSurfaceWithItsNormal) {
    const SdfShape& sphere = sphere_shape();
    struct Ray {
        const char* name;
        Eigen::Vector3f origin;
        Eigen::Vector3f direction;
    };
    const Ray rays[] = {
        {"from afar, long direction", {-3, 0.1f, 0.05f}, {2, 0, 0}},
        {"inside the box, outside the surface", {0.9f, 0, 0}, {-1, 0, 0}},
        {"oblique", {0.8f, 0.9f, -0.7f}, {-0.6f, -0.5f, 0.4f}},
    };
    for (const Ray& ray : rays) {
        const std::optional<SdfRayHit> hit = sphere.raycast(ray.origin, ray.direction, 10.0f, false);
        ASSERT_TRUE(hit) << ray.name;
        const Eigen::Vector3f point = ray.origin + hit->distance * ray.direction;
        EXPECT_NEAR(point.norm(), kRadius, kFieldTolerance) << ray.name;
        EXPECT_NEAR(hit->normal.norm(), 1.0f, 1e-5f) << ray.name;
        EXPECT_GT(hit->normal.dot(point.normalized()), kNormalCosine) << ray.name;
        // The first crossing: the segment before the hit stays outside.
        EXPECT_GT((ray.origin + 0.9f * hit->distance * ray.direction).norm(), kRadius) << ray.name;
        EXPECT_EQ(sphere.raycast(ray.origin, ray.direction, 0.9f * hit->distance, false), std::nullopt) << ray.name;
    }
}

TEST(SdfShape, RaysMissingTheSurfaceDoNotHit) {
    const SdfShape& sphere = sphere_shape();
    EXPECT_EQ(sphere.raycast({-3, 2, 0}, {1, 0, 0}, 10.0f, false), std::nullopt);     // misses the box
    EXPECT_EQ(sphere.raycast({-3, 0.8f, 0}, {1, 0, 0}, 10.0f, false), std::nullopt);  // passes beside the sphere
    EXPECT_EQ(sphere.raycast({-3, 0, 0}, {-1, 0, 0}, 10.0f, false), std::nullopt);    // points away
}

TEST(SdfShape, RaysStartingInsideHitAtTheOriginWithAUnitNormalUnlessSkipped) {
    const SdfShape& sphere = sphere_shape();
    const std::optional<SdfRayHit> hit = sphere.raycast({0.1f, 0, 0}, {0, 3, 4}, 10.0f, false);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->distance, 0.0f);
    EXPECT_TRUE(hit->normal.isApprox(Eigen::Vector3f(0, -0.6f, -0.8f)));
    EXPECT_EQ(sphere.raycast({0.1f, 0, 0}, {0, 3, 4}, 10.0f, true), std::nullopt);
    EXPECT_EQ(sphere.raycast({0.1f, 0, 0}, {0, 0, 0}, 10.0f, false), std::nullopt);
}

}  // namespace

namespace {

// Where the ray meets the exact sphere, if it does.
std::optional<float> exact_sphere_hit(const Eigen::Vector3f& origin, const Eigen::Vector3f& direction) {
    const float a = direction.squaredNorm();
    const float b = origin.dot(direction);
    const float disc = b * b - a * (origin.squaredNorm() - kRadius * kRadius);
    if (disc < 0.0f) return std::nullopt;
    return (-b - std::sqrt(disc)) / a;
}

// Directions of any length: the hit distance counts multiples of the direction.
TEST(SdfShape, RandomRaysAgreeWithTheExactSphere) {
    const SdfShape& sphere = sphere_shape();
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> coordinate(-0.7f, 0.7f);
    const Eigen::Vector3f origin(-3.0f, 0.2f, 0.1f);
    int hits = 0;
    for (int i = 0; i < 500; ++i) {
        const Eigen::Vector3f target(coordinate(rng), coordinate(rng), coordinate(rng));
        const Eigen::Vector3f to_target = target - origin;
        // Rays grazing the sphere within the sampling error may go either way.
        const float closest_approach = (origin - origin.dot(to_target) / to_target.squaredNorm() * to_target).norm();
        if (std::abs(closest_approach - kRadius) < kFieldTolerance) continue;
        for (const float scale : {1.0f, 0.01f}) {
            const Eigen::Vector3f direction = scale * to_target;
            const std::optional<float> exact = exact_sphere_hit(origin, direction);
            const std::optional<SdfRayHit> hit = sphere.raycast(origin, direction, 10.0f / scale, false);
            ASSERT_EQ(hit.has_value(), exact.has_value()) << i << " scale " << scale;
            if (!hit) continue;
            ++hits;
            EXPECT_NEAR((origin + hit->distance * direction).norm(), kRadius, kFieldTolerance) << i;
        }
    }
    EXPECT_GT(hits, 300);
}

}  // namespace

namespace {

// A wall along x from 5/3 to 16/7, thinner than the step a ray takes from x = 0:
// the distance is 2.5 at x = 0, -0.5 at x = 2 and 3 at x = 4, linear between.
SdfShape thin_wall() {
    const Aabb3 root{{0, -1, -1}, {4, 1, 1}};
    return SdfShape(uniform_field(root, 1,
                                  [](const Eigen::Vector3f& p) {
                                      return p.x() == 0.0f ? 2.5f : (p.x() == 2.0f ? -0.5f : 3.0f);
                                  }),
                    root);
}

TEST(SdfShape, RaysFindTheNearFaceOfWallsThinnerThanTheirStep) {
    // The first step lands beyond the wall at x = 2.5; the probe a quarter step
    // back finds the inside.
    const std::optional<SdfRayHit> hit = thin_wall().raycast({-1, 0, 0}, {1, 0, 0}, 10.0f, false);
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->distance, 1.0f + 5.0f / 3.0f, 1e-4f);
    EXPECT_TRUE(hit->normal.isApprox(Eigen::Vector3f(-1, 0, 0)));
}

}  // namespace
