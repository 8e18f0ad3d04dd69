#include "sampled_field.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace {

using namespace sdf_test;
using morton_octree::key::MortonKey;
using phys_collision::shapes::sdf::SdfDistanceResult;
using phys_collision::shapes::sdf::SdfQueryError;
using phys_collision::shapes::sdf::SdfSample;
using phys_collision::shapes::sdf::SdfSampleResult;
using phys_collision::shapes::sdf::octree::SdfOctreeFieldBuildError;

const Aabb3 kRoot{{-1, -1, -1}, {1, 1, 1}};
constexpr std::uint8_t kDepth = 5;
const float kCell = 2.0f / 32.0f;
const float kCellDiagonal = kCell * std::sqrt(3.0f);

float distance_of(const SdfDistanceResult& result) { return std::get<float>(result); }

std::vector<Eigen::Vector3f> random_points(std::size_t count, float extent) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> coordinate(-extent, extent);
    std::vector<Eigen::Vector3f> points(count);
    for (Eigen::Vector3f& p : points) p = {coordinate(rng), coordinate(rng), coordinate(rng)};
    return points;
}

std::string build_error(std::vector<SdfLeaf> leaves, std::uint8_t depth = 1) {
    try {
        SdfOctreeField::from_leaves(kRoot, depth, std::move(leaves));
    } catch (const SdfOctreeFieldBuildError& e) {
        return e.what();
    }
    return "no error";
}

// Trilinear interpolation of a smooth f errs by at most h²/8 times the sum of
// |∂²f/∂x_i²| over the cell. For |p| − r that sum is the Laplacian 2/|p|,
// largest at the cell point nearest the centre.
TEST(SdfOctreeField, SampledSphereInterpolatesWithinTheTrilinearErrorBound) {
    const float radius = 0.5f;
    const SdfOctreeField field =
        uniform_field(kRoot, kDepth, [&](const Eigen::Vector3f& p) { return sphere_distance(p, radius); });
    for (const Eigen::Vector3f& p : random_points(2000, 0.95f)) {
        if (p.norm() < 0.3f) continue;
        const float bound = kCell * kCell / 8.0f * 2.0f / (p.norm() - kCellDiagonal) + 1e-5f;
        EXPECT_NEAR(distance_of(field.signed_distance(p)), sphere_distance(p, radius), bound) << p.transpose();
        const SdfSample sample = std::get<SdfSample>(field.sample(p));
        EXPECT_EQ(sample.distance, distance_of(field.signed_distance(p)));
        // The interpolant's slope is a divided difference of the exact one: its
        // direction is off by at most about a cell over the distance to the centre.
        EXPECT_GT(sample.gradient.normalized().dot(p.normalized()),
                  std::cos(kCellDiagonal / (p.norm() - kCellDiagonal)))
            << p.transpose();
        // Each component is an average of edge slopes, each the exact slope
        // somewhere within a cell diagonal (Hessian norm 1/|p|).
        EXPECT_NEAR(sample.gradient.norm(), 1.0f, 3.0f * kCell / (p.norm() - kCellDiagonal)) << p.transpose();
    }
}

// Wherever every point of a cell has the same nearest face, a box's distance is
// linear over the cell, so interpolation is exact; outside, the distance to a
// convex set has a Laplacian of at most 2/d.
TEST(SdfOctreeField, SampledBoxIsExactOnFacesAndBoundedOutside) {
    const Eigen::Vector3f half(0.8f, 0.4f, 0.6f);
    const SdfOctreeField field =
        uniform_field(kRoot, kDepth, [&](const Eigen::Vector3f& p) { return box_distance(p, half); });
    std::vector<Eigen::Vector3f> points = random_points(4000, 0.95f);
    for (const Eigen::Vector3f& p : random_points(2000, 1.0f)) points.push_back(p.cwiseProduct(half));
    int inside = 0;
    for (const Eigen::Vector3f& p : points) {
        const float exact = box_distance(p, half);
        const float value = distance_of(field.signed_distance(p));
        const Eigen::Vector3f q = p.cwiseAbs() - half;
        if (exact < -kCellDiagonal) {
            std::array<float, 3> excess{q.x(), q.y(), q.z()};
            std::sort(excess.begin(), excess.end());
            if (excess[2] - excess[1] <= 2.0f * kCell) continue;
            ++inside;
            EXPECT_NEAR(value, exact, 2e-5f) << p.transpose();
        } else if (exact > 2.0f * kCellDiagonal) {
            EXPECT_NEAR(value, exact, kCell * kCell / 4.0f / (exact - kCellDiagonal) + 1e-5f) << p.transpose();
        }
    }
    EXPECT_GT(inside, 200);
}

TEST(SdfOctreeField, PointsOnTheRootBoundAreAnsweredAndOthersAreOutside) {
    const SdfOctreeField field =
        uniform_field(kRoot, 2, [](const Eigen::Vector3f& p) { return p.x() + 2 * p.y() + 3 * p.z(); });
    EXPECT_NEAR(distance_of(field.signed_distance({1, 1, 1})), 6.0f, 1e-5f);
    EXPECT_NEAR(distance_of(field.signed_distance({-1, -1, -1})), -6.0f, 1e-5f);
    const SdfSample sample = std::get<SdfSample>(field.sample({0.3f, -0.2f, 0.9f}));
    EXPECT_TRUE(sample.gradient.isApprox(Eigen::Vector3f(1, 2, 3), 1e-4f));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const Eigen::Vector3f& p : {Eigen::Vector3f(1.001f, 0, 0), Eigen::Vector3f(nan, 0, 0)}) {
        EXPECT_EQ(std::get<SdfQueryError>(field.signed_distance(p)), SdfQueryError::OutsideDomain);
        EXPECT_EQ(std::get<SdfQueryError>(field.sample(p)), SdfQueryError::OutsideDomain);
    }
}

TEST(SdfOctreeField, FlatLeavesTakeTheirGradientFromNeighbours) {
    // Distance x clamped to [0, 0.5]: flat on every leaf with x ≥ 0.5 and on x ≤ 0.
    const auto ramp = [](const Eigen::Vector3f& p) { return std::clamp(p.x(), 0.0f, 0.5f); };
    const SdfOctreeField field = uniform_field(kRoot, 2, ramp);
    // A point just inside a flat leaf next to the ramp: the central difference
    // reaches into the ramp.
    const SdfSample near_ramp = std::get<SdfSample>(field.sample({0.5001f, 0.1f, 0.1f}));
    EXPECT_NEAR(near_ramp.distance, 0.5f, 1e-6f);
    EXPECT_GT(near_ramp.gradient.x(), 0.0f);
    EXPECT_EQ(near_ramp.gradient.y(), 0.0f);
    // Deep inside the flat region and on the flat root face there is no gradient.
    EXPECT_EQ(std::get<SdfQueryError>(field.sample({0.75f, 0.0f, 0.0f})), SdfQueryError::DegenerateGradient);
    EXPECT_EQ(std::get<SdfQueryError>(field.sample({1.0f, 0.0f, 0.0f})), SdfQueryError::DegenerateGradient);
    const SdfOctreeField constant = SdfOctreeField::from_leaves(kRoot, 0, {{{2, 2, 2, 2, 2, 2, 2, 2}, MortonKey{}}});
    EXPECT_EQ(std::get<SdfQueryError>(constant.sample({0, 0, 0})), SdfQueryError::DegenerateGradient);
}

TEST(SdfOctreeField, LeavesTooLargeForFloatsCannotBeQueried) {
    const Aabb3 huge{{-3e38f, -1, -1}, {3e38f, 1, 1}};
    const SdfOctreeField field = SdfOctreeField::from_leaves(huge, 0, {{{0, 0, 0, 0, 1, 1, 1, 1}, MortonKey{}}});
    EXPECT_EQ(std::get<SdfQueryError>(field.signed_distance({0, 0, 0})), SdfQueryError::InvalidQuery);
    EXPECT_EQ(std::get<SdfQueryError>(field.sample({0, 0, 0})), SdfQueryError::InvalidQuery);
}

TEST(SdfOctreeField, BuildRefusesNonFiniteCornersBeforeCheckingTheOctree) {
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_EQ(build_error({{{0, 0, 0, inf, 0, 0, 0, 0}, MortonKey{0, 2}}}),
              "SDF leaf contains non-finite corner value");
    EXPECT_EQ(build_error({{{0, 0, 0, 0, 0, 0, 0, 0}, MortonKey{0, 2}}}),
              "invalid SDF octree field: Morton key depth 2 exceeds max depth 1");
    EXPECT_EQ(build_error({}), "invalid SDF octree field: Morton octree must contain at least one leaf");
}

}  // namespace
