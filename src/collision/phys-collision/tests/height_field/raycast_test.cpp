/*
 * Casts rays at a height field sampled from an exact plane and compares the hits with the plane
 * equation. The slope builder, the surface height and the plane distance encode the same formula,
 * so a change to one has to be made in all three. A table of cases covers directions, start points
 * and the solid flag, and a second test covers the distance limit.
 */
#include "phys_collision/height_field/shape.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace phys_collision::height_field::shape {
namespace {

using Eigen::Vector3f;
using shapes::Ray;

// y = 0.25·x + 0.5 over x, z in [-4, 4]: an exact plane, so every hit is known.
HeightField slope() {
    // Column 4 of the nine lies at x = 0, so col - 4 is the x coordinate; heights run from -0.5 at
    // x = -4 to 1.5 at x = 4.
    std::vector<float> heights;
    for (int row = 0; row < 9; ++row) {
        for (int col = 0; col < 9; ++col) heights.push_back(0.25f * float(col - 4) + 0.5f);
    }
    return HeightField::new_basic(9, 9, heights, 1.0f, 1.0f);
}

float surface(const Vector3f& p) { return 0.25f * p.x() + 0.5f; }

struct RayCase {
    std::string name;
    Vector3f origin, direction;
    bool solid;
    bool hits;
};

// Where a ray meets the plane y = 0.25·x + 0.5.
float plane_distance(const Vector3f& o, const Vector3f& v) {
    // Solves o.y + t * v.y = 0.25 * (o.x + t * v.x) + 0.5 for t. The first case starts at (0.3, 5,
    // -1.2) going straight down: (0.575 - 5) / -1 = 4.425. A ray parallel to the plane would
    // divide by zero.
    return (surface(o) - o.y()) / (v.y() - 0.25f * v.x());
}

TEST(HeightFieldRaycast, HitsTheKnownSurface) {
    const HeightField field = slope();
    const Vector3f up = Vector3f(-0.25f, 1, 0).normalized();
    const Vector3f on_surface(1.5f, surface({1.5f, 0, 0}), 0.3f);
    const std::vector<RayCase> cases = {
        {"vertical from above", {0.3f, 5, -1.2f}, {0, -1, 0}, false, true},
        {"slanted across cells", {-3.5f, 4, -3.5f}, Vector3f(1, -0.8f, 0.7f).normalized(), false, true},
        {"along z only", {2.2f, 3, -3.9f}, Vector3f(0, -0.5f, 1).normalized(), false, true},
        {"from below, upward", {0.3f, -1, 0.1f}, {0, 1, 0}, false, true},
        {"diagonal onto a grid vertex", {-2, 3, -2}, Vector3f(1, -0.5f, 1).normalized(), false, true},
        {"on the surface, flag clear", on_surface, {0, -1, 0}, false, true},
        {"on the surface, flag set", on_surface, {0, -1, 0}, true, false},
        {"outside in x, parallel to x", {5, 1, 0}, {0, 0, 1}, false, false},
    };
    for (const RayCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto hit = field.raycast(Ray{c.origin, c.direction, 100.0f, static_cast<std::uint8_t>(c.solid)});
        ASSERT_EQ(hit.has_value(), c.hits);
        // Expected misses end here; the one running along z has no plane distance, as its divisor
        // is zero.
        if (!hit) continue;
        EXPECT_NEAR(hit->distance, plane_distance(c.origin, c.direction), 1e-4f);
        // The reported normal faces against the ray, so a ray from below expects the downward one.
        const Vector3f facing = c.direction.dot(up) > 0.0f ? Vector3f(-up) : up;
        EXPECT_NEAR((hit->normal - facing).norm(), 0.0f, 1e-5f);
    }
}

TEST(HeightFieldRaycast, StopsAtTheMaximumDistance) {
    const HeightField field = slope();
    // The surface is at 0.5 under the origin, 4.5 below the start: a limit of 4.0 falls short and
    // 4.6 reaches it.
    EXPECT_FALSE(field.raycast(Ray{{0, 5, 0}, {0, -1, 0}, 4.0f, 0}));
    EXPECT_TRUE(field.raycast(Ray{{0, 5, 0}, {0, -1, 0}, 4.6f, 0}));
}

}  // namespace
}  // namespace phys_collision::height_field::shape
