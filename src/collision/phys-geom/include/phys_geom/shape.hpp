#pragma once

// The primitive shapes. Constructors check their arguments; a failed check is
// a broken invariant. Capsules and cylinders run along their local y axis.

#include <Eigen/Dense>

#include <array>

namespace phys_geom::shape {

struct Sphere {
    float radius;
    explicit Sphere(float radius);
};

/// A capsule of half height 0 is a sphere.
struct Capsule {
    float half_height;
    float radius;
    Capsule(float half_height, float radius);
};

struct Cylinder {
    float half_height;
    float radius;
    Cylinder(float half_height, float radius);
};

struct Cuboid {
    Eigen::Vector3f half_extents;
    /// From the full edge lengths.
    explicit Cuboid(const Eigen::Vector3f& length);
};

struct Ellipsoid {
    Eigen::Vector3f semi_axes;
    explicit Ellipsoid(const Eigen::Vector3f& semi_axes);
};

struct InfinitePlane {};

struct Triangle {
    std::array<Eigen::Vector3f, 3> vertices;
};

}  // namespace phys_geom::shape
