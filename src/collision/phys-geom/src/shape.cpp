/*
 * Stores the dimensions of each primitive and then checks them, so a constructor that returns
 * leaves a shape with usable sizes. The first failing check decides the message.
 */
#include "phys_geom/shape.hpp"

#include <vorrik_utils/check.hpp>
#include <vorrik_utils/error.hpp>

namespace phys_geom::shape {
namespace check = vorrik_utils::check;

// A NaN fails every check.

Sphere::Sphere(float radius) : radius(radius) {
    check::that(radius > 0.0f, "radius > 0.0");
}

Capsule::Capsule(float half_height, float radius) : half_height(half_height), radius(radius) {
    // Zero is allowed here, unlike for a cylinder, because the round caps still give the shape
    // volume.
    check::that(half_height >= 0.0f, "half_height >= 0.0");
    check::that(radius > 0.0f, "radius > 0.0");
}

Cylinder::Cylinder(float half_height, float radius) : half_height(half_height), radius(radius) {
    check::that(radius > 0.0f, "radius > 0.0");
    check::that(half_height > 0.0f, "half_height > 0.0");
}

Cuboid::Cuboid(const Eigen::Vector3f& length) : half_extents(length * 0.5f) {
    check::that(length[0] > 0.0f, "length[0] > 0.0");
    check::that(length[1] > 0.0f, "length[1] > 0.0");
    check::that(length[2] > 0.0f, "length[2] > 0.0");
}

Ellipsoid::Ellipsoid(const Eigen::Vector3f& semi_axes) : semi_axes(semi_axes) {
    // Written as a negated conjunction so that a NaN axis, for which each comparison is false,
    // also panics.
    if (!(semi_axes[0] > 0.0f && semi_axes[1] > 0.0f && semi_axes[2] > 0.0f)) {
        vorrik_utils::panic("Ellipsoid semi-axes must be positive");
    }
}

}  // namespace phys_geom::shape
