/*
 * Checks that valid sizes are stored unchanged or, for the cuboid, halved, and that invalid ones
 * panic with the expected text. Several cases break more than one rule at once to pin down which
 * check comes first.
 */
#include "phys_geom/shape.hpp"

#include <vorrik_utils/error.hpp>

#include "test_support/panic.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>

using namespace phys_geom::shape;
using V = Eigen::Vector3f;

namespace {

std::string failure_of(const std::function<void()>& construct) {
    return test_support::caught_message<vorrik_utils::Panic>(construct, "");
}

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

}  // namespace

TEST(Shapes, ValidArgumentsAreStored) {
    // Zero half height is the boundary value that a capsule accepts.
    const Capsule point_capsule(0.0f, 1.0f);
    EXPECT_EQ(point_capsule.half_height, 0.0f);
    EXPECT_EQ(point_capsule.radius, 1.0f);
    // The constructor takes full edge lengths, so 2, 4, 6 become 1, 2, 3.
    EXPECT_EQ(Cuboid(V(2, 4, 6)).half_extents, V(1, 2, 3));
    EXPECT_EQ(Cylinder(0.5f, 0.25f).half_height, 0.5f);
    EXPECT_EQ(Sphere(2.0f).radius, 2.0f);
    EXPECT_EQ(Ellipsoid(V(1, 2, 3)).semi_axes, V(1, 2, 3));
}

TEST(Shapes, ConstructorChecksFailInOrderWithTheirTexts) {
    // Capsule(-1, 0) must name the half height but Cylinder(0, 0) the radius, as their checks run
    // in opposite orders. Cuboid(1, -1, 0) stops at index 1 although index 2 is bad as well. The
    // ellipsoid text has no "assertion failed" prefix because that constructor panics directly.
    const std::pair<std::function<void()>, std::string> cases[] = {
        {[] { (void)Sphere(0.0f); }, "assertion failed: radius > 0.0"},
        {[] { (void)Sphere(kNaN); }, "assertion failed: radius > 0.0"},
        {[] { (void)Capsule(1.0f, 0.0f); }, "assertion failed: radius > 0.0"},
        {[] { (void)Capsule(-1.0f, 0.0f); }, "assertion failed: half_height >= 0.0"},
        {[] { (void)Capsule(kNaN, 1.0f); }, "assertion failed: half_height >= 0.0"},
        {[] { (void)Cylinder(0.0f, 0.0f); }, "assertion failed: radius > 0.0"},
        {[] { (void)Cylinder(0.0f, 1.0f); }, "assertion failed: half_height > 0.0"},
        {[] { (void)Cuboid(V(0, 0, 0)); }, "assertion failed: length[0] > 0.0"},
        {[] { (void)Cuboid(V(1, -1, 0)); }, "assertion failed: length[1] > 0.0"},
        {[] { (void)Cuboid(V(1, 1, kNaN)); }, "assertion failed: length[2] > 0.0"},
        {[] { (void)Ellipsoid(V(1, 0, 1)); }, "Ellipsoid semi-axes must be positive"},
    };
    for (const auto& [construct, text] : cases) EXPECT_EQ(failure_of(construct), text);
}
