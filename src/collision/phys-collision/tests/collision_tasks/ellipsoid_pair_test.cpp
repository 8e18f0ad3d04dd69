/*
 * Checks ellipsoid contacts against answers known in closed form, and the triangle support
 * function on ties and NaN. Ellipsoids with equal semi-axes stand in for spheres, so depth, normal
 * and contact point follow from two radii and the centre offset. Normals point from the second
 * shape to the first, and contact offsets are measured from the first shape's centre.
 */
#include "phys_collision/collision_tasks/triangle_support.hpp"

#include "support.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>
#include <string>
#include <vector>

namespace phys_collision::testing {
namespace {

using Eigen::Quaternionf;
using Eigen::Vector3f;

Shape ball(float r) { return shape::Ellipsoid{Vector3f::Constant(r)}; }

struct SphereLike {
    std::string name;
    PairInput input;
    float margin;
    // The sphere-sphere answer: first radius, second radius, centre offset.
    float r1, r2;
    Vector3f offset;
};

// Ellipsoids with equal semi-axes are spheres: every pair with one must give
// the sphere-sphere contact, whatever the partner's kind.
TEST(EllipsoidPairs, EqualAxesMatchTheSphereFormula) {
    // A turn must not change the answer for a ball, so any effect of it shows up as an error.
    const Quaternionf turned = rotation(37.0f, Vector3f(1, 2, 3).normalized());
    // The length is about 0.97, so radii 0.6 and 0.5 overlap by about 0.13, while 0.4 and 0.5
    // leave a gap of about 0.07.
    const Vector3f d(0.9f, 0.3f, -0.2f);
    const std::vector<SphereLike> cases = {
        {"ellipsoid-ellipsoid", {ball(0.6f), ball(0.5f), d, turned, Quaternionf::Identity()}, 0.0f, 0.6f, 0.5f, d},
        {"sphere-ellipsoid", {shape::Sphere{0.6f}, ball(0.5f), d, Quaternionf::Identity(), turned}, 0.0f, 0.6f, 0.5f,
         d},
        {"ellipsoid-sphere", {ball(0.6f), shape::Sphere{0.5f}, d, turned, Quaternionf::Identity()}, 0.0f, 0.6f, 0.5f,
         d},
        {"ellipsoid-capsule of no length", {ball(0.6f), shape::Capsule{0.0f, 0.5f}, d, turned, turned}, 0.0f, 0.6f,
         0.5f, d},
        {"apart within the margin", {ball(0.4f), ball(0.5f), d, turned, turned}, 0.2f, 0.4f, 0.5f, d},
        {"coincident centres", {ball(0.4f), ball(0.5f), Vector3f::Zero()}, 0.0f, 0.4f, 0.5f, Vector3f::Zero()},
    };
    for (const SphereLike& c : cases) {
        SCOPED_TRACE(c.name);
        const ConvexContactManifold m = run_one(c.input, c.margin);
        ASSERT_EQ(m.count, 1u);
        const float distance = c.offset.norm();
        EXPECT_NEAR(m.contacts[0].depth, c.r1 + c.r2 - distance, 1e-4f);
        EXPECT_EQ(m.contacts[0].feature_id, 0u);
        // Coincident centres define no direction, so there only the depth and id are checked;
        // dividing by the zero distance would give NaN.
        if (distance > 0.0f) {
            const Vector3f n = -c.offset / distance;
            EXPECT_NEAR((m.normal - n).norm(), 0.0f, 1e-3f);
            EXPECT_NEAR((m.contacts[0].offset - -n * c.r1).norm(), 0.0f, 1e-3f);
        }
    }
    // The same gap of about 0.07 that passed under a margin of 0.2 exceeds 0.01, so no contact is
    // reported.
    EXPECT_EQ(run_one({ball(0.4f), ball(0.5f), d}, 0.01f).count, 0u);
}

// Depth is 0.5 + 0.8 - 1.2 = 0.1, and the contact lies on the cuboid's top at y = 0.5. A result
// left in ball-first order would show normal +y and an offset near y = -0.8.
TEST(EllipsoidPairs, AFlippedPairIsMeasuredFromItsFirstShape) {
    const Vector3f d(0, 1.2f, 0);
    const ConvexContactManifold m = run_one({shape::Cuboid{Vector3f::Constant(0.5f)}, ball(0.8f), d}, 0.0f);
    ASSERT_EQ(m.count, 1u);
    EXPECT_NEAR(m.contacts[0].depth, 0.1f, 1e-4f);
    EXPECT_NEAR((m.normal - Vector3f(0, -1, 0)).norm(), 0.0f, 1e-4f);
    EXPECT_NEAR(m.contacts[0].offset.y(), 0.5f, 1e-4f);
}

TEST(TriangleSupport, TiesGoToTheEarlierVertexAndNanNeverWins) {
    using collision_tasks::MinkowskiSupportWide;
    using collision_tasks::TriangleWide;
    TriangleWide t;
    t.a = lanes::Vec3x4::splat(Vector3f(0, 0, 0));
    t.b = lanes::Vec3x4::splat(Vector3f(1, 0, 0));
    t.c = lanes::Vec3x4::splat(Vector3f(0, 1, 0));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Direction (0, -1, 0) ties a with b and gives a; (1, 1, 0) ties b with c and gives b. NaN
    // makes every comparison false, and the answer must still be a real vertex, here c.
    const std::vector<std::pair<Vector3f, Vector3f>> cases = {
        {{0, 0, 0}, {0, 0, 0}}, {{0, -1, 0}, {0, 0, 0}}, {{1, 1, 0}, {1, 0, 0}}, {{nan, nan, nan}, {0, 1, 0}}};
    for (const auto& [direction, vertex] : cases) {
        const auto got = MinkowskiSupportWide<TriangleWide>::support_point_local(t, lanes::Vec3x4::splat(direction));
        EXPECT_EQ(got.lane(0), vertex) << direction.transpose();
    }
}

}  // namespace
}  // namespace phys_collision::testing
