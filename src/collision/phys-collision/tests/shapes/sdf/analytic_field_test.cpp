/*
 * Checks the closed-form sphere, cuboid, capsule and cylinder fields against distances and
 * gradients worked out by hand, then against each other's definition at random points. The fixed
 * fields below are constants shared by the tests, so no test depends on another. Named cases go
 * through one helper that compares sample() with the expected values and with signed_distance().
 * The last test covers the error results for non-finite points and points beyond the domain.
 */
#include "phys_collision/shapes/sdf/capsule.hpp"
#include "phys_collision/shapes/sdf/cuboid.hpp"
#include "phys_collision/shapes/sdf/cylinder.hpp"
#include "phys_collision/shapes/sdf/sphere.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <variant>

namespace {

using namespace phys_collision::shapes::sdf;
using phys_geom::aabb3::Aabb3;

Aabb3 cube(float half) { return {Eigen::Vector3f::Constant(-half), Eigen::Vector3f::Constant(half)}; }

// Each field with a domain of ±3 on every axis.
const sphere::AnalyticSphereField kSphere{cube(3), cube(1), 1.0f};
// The half extents repeat the box's upper corner, so the two must be changed together.
const cuboid::AnalyticCuboidField kCuboid{cube(3), {{-1, -0.5f, -2}, {1, 0.5f, 2}}, {1.0f, 0.5f, 2.0f}};
// Half height 1 and radius 0.5 along y: the caps end at 1 + 0.5 = 1.5, which is the y extent of
// the bound.
const capsule::AnalyticCapsuleField kCapsule{cube(3), {{-0.5f, -1.5f, -0.5f}, {0.5f, 1.5f, 0.5f}}, 1.0f, 0.5f};
const cylinder::AnalyticCylinderField kCylinder{cube(3), {{-1, -0.5f, -1}, {1, 0.5f, 1}}, 0.5f, 1.0f};

struct Expected {
    const char* name;
    Eigen::Vector3f point;
    float distance;
    Eigen::Vector3f gradient;
};

// The ASSERT leaves only this helper, so a failing case skips the rest of its list while the
// calling test carries on. It also keeps std::get from throwing on an error result.
template <class Field>
void expect_samples(const Field& field, std::initializer_list<Expected> cases) {
    for (const Expected& c : cases) {
        const SdfSampleResult result = field.sample(c.point);
        ASSERT_TRUE(std::holds_alternative<SdfSample>(result)) << c.name;
        const SdfSample& s = std::get<SdfSample>(result);
        EXPECT_NEAR(s.distance, c.distance, 1e-6f) << c.name;
        EXPECT_TRUE(s.gradient.isApprox(c.gradient, 1e-6f)) << c.name << ": " << s.gradient.transpose();
        EXPECT_NEAR(std::get<float>(field.signed_distance(c.point)), c.distance, 1e-6f) << c.name;
    }
}

TEST(AnalyticFields, SphereDistancesAreExact) {
    expect_samples(kSphere, {
                                {"outside", {0, 3, 0}, 2.0f, {0, 1, 0}},
                                {"inside", {-0.3f, 0.4f, 0}, -0.5f, {-0.6f, 0.8f, 0}},
                            });
    // Every direction from the centre is equally near the surface, so there is no gradient to
    // return.
    EXPECT_EQ(std::get<SdfQueryError>(kSphere.sample({0, 0, 0})), SdfQueryError::DegenerateGradient);
}

TEST(AnalyticFields, CuboidDistancesAreExact) {
    const float s = std::sqrt(0.5f);
    // Beyond the box, the positive excesses over the half extents combine: at (-2, 1.5, 0) they
    // are 1 in x and 1 in y, giving √2. Inside, the largest excess wins: at the centre they are
    // -1, -0.5 and -2, so y gives -0.5, and a zero coordinate counts as the positive side.
    expect_samples(kCuboid, {
                                {"face", {0.2f, -1.5f, 0.3f}, 1.0f, {0, -1, 0}},
                                {"edge", {-2, 1.5f, 0}, std::sqrt(2.0f), {-s, s, 0}},
                                {"corner", {2, -1.5f, 3}, std::sqrt(3.0f), Eigen::Vector3f(1, -1, 1) / std::sqrt(3.0f)},
                                {"inside near z face", {0.1f, 0.1f, -1.9f}, -0.1f, {0, 0, -1}},
                                {"centre", {0, 0, 0}, -0.5f, {0, 1, 0}},
                            });
    // All three excesses tie at -1 here; the expected gradient fixes the tie on x.
    const cuboid::AnalyticCuboidField cube_field{cube(3), cube(1), {1, 1, 1}};
    expect_samples(cube_field, {{"cube centre", {0, 0, 0}, -1.0f, {1, 0, 0}}});
}

TEST(AnalyticFields, CapsuleDistancesAreExact) {
    // Distance is measured to the segment from y = -1 to y = 1, less the radius. (0.3, 1.4, 0) is
    // (0.3, 0.4, 0) from the upper end, so 0.5 - 0.5 = 0 with gradient (0.6, 0.8, 0).
    expect_samples(kCapsule, {
                                 {"side", {0, 0.7f, 2}, 1.5f, {0, 0, 1}},
                                 {"cap", {0, -2.5f, 0}, 1.0f, {0, -1, 0}},
                                 {"inside cap", {0.3f, 1.4f, 0}, -0.0f, {0.6f, 0.8f, 0}},
                             });
    // The point lies on the segment itself, where no direction leads away from it.
    EXPECT_EQ(std::get<SdfQueryError>(kCapsule.sample({0, 0.9f, 0})), SdfQueryError::DegenerateGradient);
    // With half height 0 the segment shrinks to a point and the field must act as a sphere: 2 -
    // 0.5 = 1.5.
    const capsule::AnalyticCapsuleField ball{cube(3), cube(0.5f), 0.0f, 0.5f};
    expect_samples(ball, {{"half height 0", {0, 0, -2}, 1.5f, {0, 0, -1}}});
}

TEST(AnalyticFields, CylinderDistancesAreExact) {
    const float s = std::sqrt(0.5f);
    // The radial excess is measured from the y axis against 1, the axial one against 0.5. At (0,
    // -0.4, 0) they are -1 and -0.1, so the cap decides and a gradient exists even though the axis
    // has no radial direction.
    expect_samples(kCylinder, {
                                  {"side", {0, 0.2f, -2}, 1.0f, {0, 0, -1}},
                                  {"cap", {0.3f, 1.5f, 0.3f}, 1.0f, {0, 1, 0}},
                                  {"rim", {2, -1.5f, 0}, std::sqrt(2.0f), {s, -s, 0}},
                                  {"on axis, axial excess larger", {0, -0.4f, 0}, -0.1f, {0, -1, 0}},
                                  {"inside near side", {0.9f, 0, 0}, -0.1f, {1, 0, 0}},
                                  {"centre", {0, 0, 0}, -0.5f, {0, 1, 0}},
                              });
    // On the axis of a slender cylinder the side is nearer than the caps.
    const cylinder::AnalyticCylinderField slender{cube(3), {{-0.5f, -2, -0.5f}, {0.5f, 2, 0.5f}}, 2.0f, 0.5f};
    // Axial excess is 1 - 2 = -1 and radial excess 0 - 0.5 = -0.5, so the side decides and its
    // direction is undefined on the axis.
    EXPECT_EQ(std::get<SdfQueryError>(slender.sample({0, 1, 0})), SdfQueryError::DegenerateGradient);
}

// Stepping back along the unit gradient by the distance lands on the surface:
// that ties the distance and the gradient of an exact field together everywhere.
template <class Field>
void expect_projection_onto_surface(const Field& field) {
    // The fixed seed gives the same points for every field and run; staying within ±2.9 keeps them
    // inside the ±3 domain.
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> coordinate(-2.9f, 2.9f);
    for (int i = 0; i < 2000; ++i) {
        const Eigen::Vector3f p(coordinate(rng), coordinate(rng), coordinate(rng));
        const SdfSampleResult result = field.sample(p);
        // Points without a gradient cannot be projected, so they are passed over rather than
        // failed.
        if (!std::holds_alternative<SdfSample>(result)) continue;
        const SdfSample& s = std::get<SdfSample>(result);
        EXPECT_NEAR(s.gradient.norm(), 1.0f, 1e-5f);
        const Eigen::Vector3f on_surface = p - s.distance * s.gradient;
        EXPECT_NEAR(std::get<float>(field.signed_distance(on_surface)), 0.0f, 2e-6f) << p.transpose();
        EXPECT_NEAR(std::get<float>(field.signed_distance(p)), s.distance, 1e-6f);
    }
}

TEST(AnalyticFields, GradientsPointToTheNearestSurfacePoint) {
    expect_projection_onto_surface(kSphere);
    expect_projection_onto_surface(kCuboid);
    expect_projection_onto_surface(kCapsule);
    expect_projection_onto_surface(kCylinder);
}

TEST(AnalyticFields, NonFinitePointsAreInvalidAndFarOnesOutside) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const auto check = [&](const auto& field) {
        EXPECT_EQ(std::get<SdfQueryError>(field.sample({nan, 0, 0})), SdfQueryError::InvalidQuery);
        // An infinite coordinate is also beyond the domain, so this fixes the order: finiteness is
        // checked before the bounds.
        EXPECT_EQ(std::get<SdfQueryError>(field.sample({0, -inf, 0})), SdfQueryError::InvalidQuery);
        EXPECT_EQ(std::get<SdfQueryError>(field.sample({0, 0, 3.01f})), SdfQueryError::OutsideDomain);
        EXPECT_EQ(std::get<SdfQueryError>(field.signed_distance({0, 0, 3.01f})), SdfQueryError::OutsideDomain);
        // The domain includes its boundary, even at a corner.
        EXPECT_TRUE(std::holds_alternative<SdfSample>(field.sample({3, 3, 3})));
    };
    check(kSphere);
    check(kCuboid);
    check(kCapsule);
    check(kCylinder);
}

}  // namespace
