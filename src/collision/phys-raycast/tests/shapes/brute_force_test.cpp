// Every primitive against a march along the ray with its exact inside test,
// over randomized rays near the shape and from far away.

#include "phys_raycast/shapes/capsule.hpp"
#include "phys_raycast/shapes/cuboid.hpp"
#include "phys_raycast/shapes/cylinder.hpp"
#include "phys_raycast/shapes/ellipsoid.hpp"
#include "phys_raycast/shapes/infinite_plane.hpp"
#include "phys_raycast/shapes/sphere.hpp"

#include "../support/march.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <string>

namespace {

using Eigen::Vector3f;
using phys_raycast::Ray;
using phys_raycast::RayHit;
using phys_raycast::shapes::raycast;
using raycast_test::first_inside;
using raycast_test::first_inside_near;
using raycast_test::random_direction;
namespace geom = phys_geom::shape;

// Spacing of the march that finds the reference distances; marched_normal uses a finer one over
// its much shorter stretch.
constexpr float kStep = 2e-3f;
// Distances agree within this, times the distance beyond 1.
constexpr float kDistanceTolerance = 1e-4f;
// Offset along the normal that must leave the shape outwards and enter it inwards.
constexpr float kSurfaceProbe = 1e-4f;
// A ray touching the surface without a chord a fine march can find meets it this close to perpendicular.
constexpr float kGrazingCosine = 0.05f;

// One shape with its type erased, so a single checking routine serves them all. The inside test is
// written apart from the ray code and acts as the reference.
struct Primitive {
    std::string name;
    std::function<std::optional<RayHit>(const Ray&, float, bool)> cast;
    std::function<bool(const Vector3f&)> inside;
    // Radius of a sphere around the origin that must hold the whole shape, since check_ray marches
    // nowhere else. For the cylinder it is the distance to the rim, hypot(0.8, 0.6) = 1.
    float bound_radius;
};

// Keeps its own copy of the shape, so the callable stays valid after the locals of primitives()
// are gone. The type S selects the raycast overload.
template <class S>
auto caster(S shape) {
    return [shape](const Ray& ray, float max_distance, bool skip) { return raycast(shape, ray, max_distance, skip); };
}

std::vector<Primitive> primitives() {
    const geom::Sphere sphere(0.9f);
    const geom::Cuboid cuboid(Vector3f(0.6f, 2.4f, 1.4f));
    const geom::Capsule capsule(0.7f, 0.4f);
    // With half height 0 there is no side left and the capsule must answer like a plain sphere.
    const geom::Capsule ball_capsule(0.0f, 0.6f);
    const geom::Cylinder cylinder(0.8f, 0.6f);
    const geom::Ellipsoid ellipsoid(Vector3f(1.5f, 0.5f, 0.8f));
    const auto capsule_inside = [](const geom::Capsule& c) {
        return [c](const Vector3f& p) {
            // Nearest point of the core segment: with half height 0.7, a point at y = 1 is
            // measured from y = 0.7.
            const Vector3f axis_point(0.0f, std::clamp(p.y(), -c.half_height, c.half_height), 0.0f);
            return (p - axis_point).squaredNorm() <= c.radius * c.radius;
        };
    };
    // The inside tests capture by value for the same reason as the casts: they outlive this
    // function.
    return {
        {"sphere", caster(sphere), [=](const Vector3f& p) { return p.squaredNorm() <= sphere.radius * sphere.radius; },
         sphere.radius},
        {"cuboid", caster(cuboid),
         [=](const Vector3f& p) { return (p.cwiseAbs() - cuboid.half_extents).maxCoeff() <= 0.0f; },
         cuboid.half_extents.norm()},
        {"capsule", caster(capsule), capsule_inside(capsule), capsule.half_height + capsule.radius},
        {"capsule of no height", caster(ball_capsule), capsule_inside(ball_capsule), ball_capsule.radius},
        {"cylinder", caster(cylinder),
         [=](const Vector3f& p) {
             return p.x() * p.x() + p.z() * p.z() <= cylinder.radius * cylinder.radius &&
                    std::abs(p.y()) <= cylinder.half_height;
         },
         std::hypot(cylinder.half_height, cylinder.radius)},
        {"ellipsoid", caster(ellipsoid),
         [=](const Vector3f& p) { return p.cwiseQuotient(ellipsoid.semi_axes).squaredNorm() <= 1.0f; },
         ellipsoid.semi_axes.maxCoeff()},
    };
}

// Outcomes counted over a run, so that a test can demand that the interesting cases really came
// up. A hit too close to the maximum distance to judge is counted nowhere.
struct Tally {
    int hits = 0;
    int inside = 0;
    int misses = 0;
    int grazes = 0;
};

// The normal the march sees at a hit at `distance`, not grazing: the plane
// through the entry points of this ray and of two rays beside it, marched
// from just before the hit so that the points keep their precision.
Vector3f marched_normal(const Primitive& shape, const Ray& ray, float distance) {
    constexpr float kBeside = 1e-4f;
    constexpr float kBefore = 0.02f;
    // Starting 0.02 before the hit keeps the marched parameters small, so a hit 60 away does not
    // lose the digits needed to compare points 1e-4 apart.
    const Vector3f start = ray.origin + (distance - kBefore) * ray.direction;
    // Two directions across the ray and across each other, so the three entry points cannot fall
    // on one line.
    const Vector3f u = ray.direction.unitOrthogonal();
    const Vector3f v = ray.direction.cross(u);
    Eigen::Matrix3f points;
    const Vector3f offsets[3] = {Vector3f::Zero(), kBeside * u, kBeside * v};
    for (int k = 0; k < 3; ++k) {
        const Vector3f origin = start + offsets[k];
        // The hit is expected at 0.02, the middle of this 0.04 window.
        const std::optional<float> t = first_inside(shape.inside, origin, ray.direction, 0.0f, 2 * kBefore, 1e-4f);
        // A ray beside the hit can miss the shape close to an edge. The zero vector then fails the
        // caller's comparison with 0.999 instead of passing unnoticed.
        if (!t) return Vector3f::Zero();
        points.col(k) = origin + *t * ray.direction;
    }
    const Vector3f normal = (points.col(1) - points.col(0)).cross(points.col(2) - points.col(0)).normalized();
    // The sign of the cross product depends on how the points happen to lie, so the normal is
    // turned to face the ray, as a hit's normal does.
    return normal.dot(ray.direction) > 0.0f ? Vector3f(-normal) : normal;
}

// One ray against one primitive, checked against the march.
void check_ray(const Primitive& shape, const Ray& ray, float max_distance, bool skip, Tally& tally) {
    const std::optional<RayHit> got = shape.cast(ray, max_distance, skip);
    // An origin inside has a fixed answer that needs no march: distance exactly 0 and the reversed
    // direction, or no hit when inside starts are skipped.
    if (shape.inside(ray.origin)) {
        ++tally.inside;
        if (skip) {
            EXPECT_FALSE(got) << "skipped inside hit at " << got->distance;
            return;
        }
        // Leaves only this function on failure; the loops calling it look for a fatal failure and
        // stop.
        ASSERT_TRUE(got) << "inside, no hit";
        EXPECT_EQ(got->distance, 0.0f);
        EXPECT_TRUE(got->normal.isApprox(-ray.direction, 1e-6f));
        return;
    }

    // Nothing lies outside the bounding sphere, so the march covers its chord only.
    const float closest = -ray.origin.dot(ray.direction);
    // The chord is widened by 0.01 at both ends and cut to the part the cast may report. From 60
    // away, aimed at the centre of the sphere of radius 0.9, the march runs from 59.09 to 60.91.
    const float from = std::max(closest - shape.bound_radius - 0.01f, 0.0f);
    const float to = std::min(closest + shape.bound_radius + 0.01f, max_distance);
    const std::optional<float> reference = first_inside_near(shape.inside, ray.origin, ray.direction, from, to, kStep,
                                                             got ? std::optional<float>(got->distance) : std::nullopt);
    if (got) {
        const Vector3f point = ray.origin + got->distance * ray.direction;
        EXPECT_LE(got->distance, max_distance);
        EXPECT_NEAR(got->normal.norm(), 1.0f, 1e-5f);
        // An outside hit must face the ray; the small allowance covers rounding when the two are
        // almost perpendicular.
        EXPECT_LE(got->normal.dot(ray.direction), 1e-6f) << "normal along the ray";
        EXPECT_TRUE(shape.inside(point - kSurfaceProbe * got->normal)) << "normal does not leave the surface";
        EXPECT_FALSE(shape.inside(point + kSurfaceProbe * got->normal)) << "normal does not leave the surface";
        // Nearly tangent hits are left out because the neighbouring entry points drift apart along
        // the ray. At a cosine of 0.3 on a flat face they shift by at most about 3.2 times the
        // 1e-4 offset, well within the window.
        if (std::abs(got->normal.dot(ray.direction)) > 0.3f) {
            EXPECT_GT(got->normal.dot(marched_normal(shape, ray, got->distance)), 0.999f)
                << "normal " << got->normal.transpose() << " at " << point.transpose();
        }
    }
    if (reference) {
        // Float precision falls with distance, so the tolerance grows with it: 1e-4 up to distance
        // 1, but 6e-3 at 60.
        const float tolerance = kDistanceTolerance * std::max(1.0f, *reference);
        // The march cannot tell a hit at the maximum from one just beyond it.
        if (max_distance - *reference < tolerance) return;
        ++tally.hits;
        ASSERT_TRUE(got) << "missed a hit at " << *reference;
        EXPECT_NEAR(got->distance, *reference, tolerance);
    } else if (got) {
        // The cast found a hit where the march saw none, which is accepted only for a ray almost
        // along the surface.
        ++tally.grazes;
        EXPECT_LT(std::abs(got->normal.dot(ray.direction)), kGrazingCosine) << "hit even a fine march did not see";
    } else {
        ++tally.misses;
    }
}

TEST(PrimitiveBruteForce, RaysNearTheShapeAgreeWithTheMarch) {
    for (const Primitive& shape : primitives()) {
        SCOPED_TRACE(shape.name);
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> coordinate(-2.0f, 2.0f);
        std::uniform_real_distribution<float> reach(0.2f, 6.0f);
        Tally tally;
        for (int i = 0; i < 2000; ++i) {
            const Vector3f origin(coordinate(rng), coordinate(rng), coordinate(rng));
            // Half the rays aim at a point of the bounding box, so that many hit.
            const Vector3f target =
                0.5f * shape.bound_radius * Vector3f(coordinate(rng), coordinate(rng), coordinate(rng));
            // Aiming follows i % 4 and skipping follows i % 2, so aimed and random rays both run
            // with and without skipping. The length test avoids normalising a vector close to
            // zero.
            const bool aimed = i % 4 < 2 && (target - origin).norm() > 1e-3f;
            const Ray ray{origin, aimed ? Vector3f((target - origin).normalized()) : random_direction(rng)};
            // The random reach makes some rays stop short of a shape they point at, which covers
            // the maximum distance too.
            check_ray(shape, ray, reach(rng), i % 2 == 0, tally);
            // Ends the test at the first fatal failure rather than repeating it for up to 2000
            // rays.
            if (::testing::Test::HasFatalFailure()) return;
        }
        // Every outcome occurs; grazes stay rare.
        EXPECT_GT(tally.hits, 200);
        EXPECT_GT(tally.inside, 10);
        EXPECT_GT(tally.misses, 200);
        EXPECT_LT(tally.grazes, 5);
    }
}

TEST(PrimitiveBruteForce, FarRaysAimedAtTheShapeAgreeWithTheMarch) {
    for (const Primitive& shape : primitives()) {
        SCOPED_TRACE(shape.name);
        std::mt19937 rng(13);
        std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
        Tally tally;
        for (int i = 0; i < 500; ++i) {
            // From this far out the casts rely on moving the origin forward; near origins hardly
            // touch that path.
            const Vector3f origin = 60.0f * random_direction(rng);
            const Vector3f target = shape.bound_radius * Vector3f(unit(rng), unit(rng), unit(rng));
            const Ray ray{origin, (target - origin).normalized()};
            // A maximum of 100 lies beyond every shape here, so it never decides the outcome.
            check_ray(shape, ray, 100.0f, i % 2 == 0, tally);
            if (::testing::Test::HasFatalFailure()) return;
        }
        EXPECT_GT(tally.hits, 100);
        EXPECT_LT(tally.grazes, 3);
    }
}

TEST(PrimitiveBruteForce, PlaneIsCrossedWhereTheMarchChangesSide) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> coordinate(-3.0f, 3.0f);
    int from_above = 0;
    int from_below = 0;
    for (int i = 0; i < 2000; ++i) {
        const Ray ray{Vector3f(coordinate(rng), coordinate(rng), coordinate(rng)), random_direction(rng)};
        const bool skip = i % 2 == 0;
        const float max_distance = 6.0f;
        const bool above = ray.origin.y() > 0.0f;
        // Inside means the side the origin is not on, so one march finds the crossing from above
        // and from below. The plane has no bounding sphere, hence the march over the full length.
        const auto other_side = [&](const Vector3f& p) { return (p.y() > 0.0f) != above; };
        const std::optional<float> reference =
            first_inside(other_side, ray.origin, ray.direction, 0.0f, max_distance, kStep);
        const std::optional<RayHit> got = raycast(geom::InfinitePlane{}, ray, max_distance, skip);
        if (!reference) {
            EXPECT_FALSE(got) << "crossing at " << got->distance;
            continue;
        }
        // The march cannot tell a crossing at the maximum from one just beyond it.
        if (max_distance - *reference < kDistanceTolerance) continue;
        // Below the plane counts as inside, so skipping must suppress even a crossing the march
        // has found.
        if (skip && !above) {
            EXPECT_FALSE(got) << "crossing from below with the inside skipped";
            continue;
        }
        // The conditional yields the counter itself, so the chosen one is incremented.
        ++(above ? from_above : from_below);
        ASSERT_TRUE(got) << "missed a crossing at " << *reference;
        EXPECT_NEAR(got->distance, *reference, kDistanceTolerance);
        // Exact comparison works because the normal is a constant axis, not a computed one; a
        // negated zero still compares equal to 0.
        EXPECT_EQ(got->normal, Vector3f(0.0f, above ? 1.0f : -1.0f, 0.0f));
    }
    EXPECT_GT(from_above, 100);
    // Only rays cast without skipping get counted from below, about half as many as from above.
    EXPECT_GT(from_below, 100);
}

}  // namespace
