// Worked rays against every primitive, each with its exact expected answer.

#include "phys_raycast/shapes/capsule.hpp"
#include "phys_raycast/shapes/cuboid.hpp"
#include "phys_raycast/shapes/cylinder.hpp"
#include "phys_raycast/shapes/ellipsoid.hpp"
#include "phys_raycast/shapes/infinite_plane.hpp"
#include "phys_raycast/shapes/sphere.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

using Eigen::Vector3f;
using phys_raycast::Ray;
using phys_raycast::RayHit;
using phys_raycast::shapes::raycast;
namespace geom = phys_geom::shape;

// Values for the skip_inside argument. For the closed shapes, a ray that starts inside yields
// nothing under kSkip; under kHitInside it yields distance 0 and a normal opposite to the ray. The
// plane treats its lower side the same way only for skipping: from below, kHitInside gives the
// real crossing distance with a downward normal.
constexpr bool kSkip = true;
constexpr bool kHitInside = false;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// One row of a table. An expected value of nullopt means the ray must miss.
struct Case {
    std::string name;
    // Deferred, so the raycast runs inside expect_cases, under the trace that carries the row's
    // name.
    std::function<std::optional<RayHit>()> cast;
    std::optional<RayHit> expected;
};

// The normal is stored as given, so callers must pass unit length for the comparison to hold.
std::optional<RayHit> hit(float distance, Vector3f normal) { return RayHit{distance, normal}; }

// Normalizing makes every expected distance a true length: from (-2, -2, 0) along (1, 1, 0) the
// cube's edge at (-1, -1, 0) is sqrt(2) away, not 1.
Ray ray(Vector3f origin, Vector3f direction) { return {origin, direction.normalized()}; }

template <class S>
std::function<std::optional<RayHit>()> cast(S shape, Ray r, float max_distance, bool skip_inside) {
    // Captures copies, so a row stays valid after the arguments it was built from are gone; the
    // type of the shape selects the raycast overload.
    return [=] { return raycast(shape, r, max_distance, skip_inside); };
}

// Uses only EXPECT checks, so a failing row is reported and the remaining rows still run.
void expect_cases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<RayHit> got = c.cast();
        EXPECT_EQ(got.has_value(), c.expected.has_value());
        // Both sides must hold a value before they are dereferenced; if just one does, the check
        // above has already failed the row.
        if (!got || !c.expected) continue;
        // The tolerance is absolute. Near 9998 neighbouring floats are about 0.001 apart, so the
        // far rows pass only when the distance is the very same float.
        EXPECT_NEAR(got->distance, c.expected->distance, 1e-5f);
        // isApprox scales its tolerance by the smaller norm, so a zero or NaN normal fails against
        // a unit one.
        EXPECT_TRUE(got->normal.isApprox(c.expected->normal, 1e-5f)) << got->normal.transpose();
    }
}

const geom::Sphere kUnitSphere(1.0f);
// Full edge lengths: the faces lie at -1 and 1, so a ray from x = -3 hits after 2.
const geom::Cuboid kUnitCube(Vector3f(2, 2, 2));
// Half the core segment, then the radius: the tips are at y = 1.5 and -1.5, and a ray down from y
// = 3 hits after 1.5.
const geom::Capsule kCapsule(1.0f, 0.5f);
// Half height, then radius: flat caps at y = 1 and -1, with the side 0.5 from the y axis.
const geom::Cylinder kCylinder(1.0f, 0.5f);
// Semi-axes, not diameters: the surface crosses the x axis at 2 and -2.
const geom::Ellipsoid kEllipsoid(Vector3f(2, 1, 1));
// The default plane is y = 0 with its normal along +y.
const geom::InfinitePlane kPlane{};

TEST(PrimitiveRayTable, WorkedRaysGiveTheirExactHits) {
    const Vector3f down(0, -1, 0);
    const Vector3f up(0, 1, 0);
    const Vector3f x(1, 0, 0);
    // The maximum is inclusive: the cube face at distance 2 is hit with maximum 2 and missed with
    // 1.5. Where faces tie at an edge or corner, x wins. The slanted cylinder ray moves from (0.3,
    // -2, 0) to (0, -1, 0), a length of sqrt(0.09 + 1). A plane origin 1e-7 above the surface
    // counts as on it.
    expect_cases({
        {"sphere from above", cast(kUnitSphere, ray({0, 2, 0}, down), 10, kHitInside), hit(1, up)},
        {"sphere from inside", cast(kUnitSphere, ray({0, 0.5f, 0}, down), 10, kHitInside), hit(0, up)},
        {"sphere from inside, skipped", cast(kUnitSphere, ray({0, 0.5f, 0}, down), 10, kSkip), std::nullopt},
        {"cube face", cast(kUnitCube, ray({-3, 0, 0}, x), 10, kHitInside), hit(2, -x)},
        {"cube beyond the maximum", cast(kUnitCube, ray({-3, 0, 0}, x), 1.5f, kHitInside), std::nullopt},
        {"cube at exactly the maximum", cast(kUnitCube, ray({-3, 0, 0}, x), 2, kHitInside), hit(2, -x)},
        {"cube edge names x before y", cast(kUnitCube, ray({-2, -2, 0}, {1, 1, 0}), 10, kHitInside),
         hit(std::sqrt(2.0f), -x)},
        {"cube corner names x", cast(kUnitCube, ray({2, 2, 2}, {-1, -1, -1}), 10, kHitInside), hit(std::sqrt(3.0f), x)},
        {"cube from inside", cast(kUnitCube, ray({0.5f, 0, 0}, x), 10, kHitInside), hit(0, -x)},
        {"cube from inside, skipped", cast(kUnitCube, ray({0.5f, 0, 0}, x), 10, kSkip), std::nullopt},
        {"plane from above", cast(kPlane, ray({0, 1, 0}, down), 10, kSkip), hit(1, up)},
        {"plane from below", cast(kPlane, ray({0, -1, 0}, up), 10, kHitInside), hit(1, down)},
        {"plane from below, skipped", cast(kPlane, ray({0, -1, 0}, up), 10, kSkip), std::nullopt},
        {"plane, level ray", cast(kPlane, ray({0, 1, 0}, x), 10, kHitInside), std::nullopt},
        {"plane, origin on it", cast(kPlane, ray({3, 1e-7f, 0}, x), 10, kHitInside), hit(0, up)},
        {"plane, origin on it, skipped", cast(kPlane, ray({3, 1e-7f, 0}, x), 10, kSkip), std::nullopt},
        {"plane beyond the maximum", cast(kPlane, ray({0, 1, 0}, down), 0.5f, kSkip), std::nullopt},
        {"capsule top", cast(kCapsule, ray({0, 3, 0}, down), 10, kHitInside), hit(1.5f, up)},
        {"capsule side", cast(kCapsule, ray({-2, 0.5f, 0}, x), 10, kHitInside), hit(1.5f, -x)},
        {"capsule bottom from below", cast(kCapsule, ray({0, -3, 0}, up), 10, kHitInside), hit(1.5f, down)},
        {"capsule from inside its cap", cast(kCapsule, ray({0, 1.2f, 0}, x), 10, kHitInside), hit(0, -x)},
        {"capsule from inside, skipped", cast(kCapsule, ray({0, 0, 0}, up), 10, kSkip), std::nullopt},
        {"cylinder top cap", cast(kCylinder, ray({0, 3, 0}, down), 10, kHitInside), hit(2, up)},
        {"cylinder past the rim", cast(kCylinder, ray({0.6f, 3, 0}, down), 10, kHitInside), std::nullopt},
        {"cylinder from its centre", cast(kCylinder, ray({0, 0, 0}, up), 10, kHitInside), hit(0, down)},
        {"cylinder side", cast(kCylinder, ray({-2, 0.9f, 0}, x), 10, kHitInside), hit(1.5f, -x)},
        {"cylinder bottom, slanted", cast(kCylinder, ray({0.3f, -2, 0}, {-0.3f, 1, 0}), 10, kHitInside),
         hit(std::sqrt(1.09f), down)},
        {"ellipsoid long axis", cast(kEllipsoid, ray({5, 0, 0}, -x), 10, kHitInside), hit(3, x)},
        {"ellipsoid from inside", cast(kEllipsoid, ray({1.5f, 0, 0}, -x), 10, kHitInside), hit(0, x)},
        {"ellipsoid from inside, skipped", cast(kEllipsoid, ray({1.5f, 0, 0}, -x), 10, kSkip), std::nullopt},
        {"ellipsoid behind", cast(kEllipsoid, ray({5, 0, 0}, x), 10, kHitInside), std::nullopt},
    });
}

// The closed forms break down at these rays unless guarded: a cap behind the
// origin gave a negative distance, a far ellipsoid lost its quadratic to
// rounding, and degenerate rays gave NaN distances or zero normals.
TEST(PrimitiveRayTable, RaysAtTheEdgesOfTheFormulasStaySound) {
    const Vector3f up(0, 1, 0);
    const Vector3f x(1, 0, 0);
    const Vector3f zero = Vector3f::Zero();
    // A ray running exactly along the cylinder's side is a miss, even though it starts on the
    // surface. For the off-centre ellipsoid, y = 0.6 gives x = 2 * sqrt(1 - 0.36) = 1.6, and the
    // normal follows (x / 4, y, z) = (0.4, 0.6, 0). A negative maximum rules out even the zero
    // distance of an inside hit.
    expect_cases({
        {"along the cylinder's side", cast(kCylinder, ray({0.5f, 0, 0}, up), 10, kHitInside), std::nullopt},
        {"along the cylinder's side, downwards", cast(kCylinder, ray({0, 0.5f, 0.5f}, -up), 10, kHitInside),
         std::nullopt},
        {"far ellipsoid", cast(kEllipsoid, ray({1e4f, 0, 0}, -x), 2e4f, kHitInside), hit(9998, x)},
        {"far ellipsoid, off centre", cast(kEllipsoid, ray({1e4f, 0.6f, 0}, -x), 2e4f, kHitInside),
         hit(1e4f - 1.6f, Vector3f(0.4f, 0.6f, 0).normalized())},
        {"far sphere", cast(kUnitSphere, ray({0, 0, -1e5f}, {0, 0, 1}), 2e5f, kHitInside), hit(99999, {0, 0, -1})},
        {"inside, negative maximum", cast(kUnitSphere, ray({0, 0, 0}, x), -1, kHitInside), std::nullopt},
        {"NaN maximum", cast(kUnitCube, ray({-3, 0, 0}, x), kNaN, kHitInside), std::nullopt},
    });
    // A ray without a usable direction or origin, from inside every shape.
    const std::vector<Ray> degenerate{{zero, zero}, {Vector3f(kNaN, 0, 0), x}, {zero, Vector3f(kNaN, 1, 0)}};
    // Built without the ray helper, so the directions reach raycast exactly as written.
    for (const Ray& r : degenerate) {
        // The zero origin is inside every solid and on the plane, where kHitInside would normally
        // report distance 0; an unusable direction must therefore outrank the inside answer.
        expect_cases({
            {"sphere", cast(kUnitSphere, r, 10, kHitInside), std::nullopt},
            {"cube", cast(kUnitCube, r, 10, kHitInside), std::nullopt},
            {"capsule", cast(kCapsule, r, 10, kHitInside), std::nullopt},
            {"cylinder", cast(kCylinder, r, 10, kHitInside), std::nullopt},
            {"ellipsoid", cast(kEllipsoid, r, 10, kHitInside), std::nullopt},
            {"plane", cast(kPlane, r, 10, kHitInside), std::nullopt},
        });
    }
}

}  // namespace
