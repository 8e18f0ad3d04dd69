#include "phys_geom/shape.hpp"

#include <vorrik_utils/error.hpp>

namespace phys_geom::shape {

// Written as negated comparisons so that NaN fails every check.

Sphere::Sphere(float radius) : radius(radius) {
    if (!(radius > 0.0f)) vorrik_utils::panic("assertion failed: radius > 0.0");
}

Capsule::Capsule(float half_height, float radius) : half_height(half_height), radius(radius) {
    if (!(half_height >= 0.0f)) vorrik_utils::panic("assertion failed: half_height >= 0.0");
    if (!(radius > 0.0f)) vorrik_utils::panic("assertion failed: radius > 0.0");
}

Cylinder::Cylinder(float half_height, float radius) : half_height(half_height), radius(radius) {
    if (!(radius > 0.0f)) vorrik_utils::panic("assertion failed: radius > 0.0");
    if (!(half_height > 0.0f)) vorrik_utils::panic("assertion failed: half_height > 0.0");
}

Cuboid::Cuboid(const Eigen::Vector3f& length) : half_extents(length * 0.5f) {
    if (!(length[0] > 0.0f)) vorrik_utils::panic("assertion failed: length[0] > 0.0");
    if (!(length[1] > 0.0f)) vorrik_utils::panic("assertion failed: length[1] > 0.0");
    if (!(length[2] > 0.0f)) vorrik_utils::panic("assertion failed: length[2] > 0.0");
}

Ellipsoid::Ellipsoid(const Eigen::Vector3f& semi_axes) : semi_axes(semi_axes) {
    if (!(semi_axes[0] > 0.0f && semi_axes[1] > 0.0f && semi_axes[2] > 0.0f)) {
        vorrik_utils::panic("Ellipsoid semi-axes must be positive");
    }
}

}  // namespace phys_geom::shape
