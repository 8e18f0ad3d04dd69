#pragma once

// Four-lane shape operands, one pair per lane. A default operand holds the
// neutral lane defaults (zero sizes, the none hull key, the unit triangle).

#include "phys_collision/collision_tasks/pairs.hpp"

#include "lanes/vec3x4.hpp"

#include <array>
#include <cstdint>

namespace phys_collision::collision_tasks {

/// Four spheres, one per lane.
struct SphereWide {
    lanes::F32x4 radius;
    void set_lane(int i, const shape::Sphere& s) { radius.set_lane(i, s.radius); }
};

/// Four capsules, one per lane.
struct CapsuleWide {
    lanes::F32x4 half_height, radius;
    void set_lane(int i, const shape::Capsule& s) {
        half_height.set_lane(i, s.half_height);
        radius.set_lane(i, s.radius);
    }
};

/// Four cylinders, one per lane.
struct CylinderWide {
    lanes::F32x4 half_height, radius;
    void set_lane(int i, const shape::Cylinder& s) {
        half_height.set_lane(i, s.half_height);
        radius.set_lane(i, s.radius);
    }
};

/// Four cuboids, one per lane.
struct CuboidWide {
    lanes::Vec3x4 half_extents;
    void set_lane(int i, const shape::Cuboid& s) { half_extents.set_lane(i, s.half_extents); }
};

/// Four infinite planes, one per lane, with their carried values.
struct InfinitePlaneWide {
    lanes::F32x4 value;
    void set_lane(int i, const shape::InfinitePlane& s) { value.set_lane(i, s.value); }
};

/// Four ellipsoids, one per lane.
struct EllipsoidWide {
    lanes::Vec3x4 semi_axes;
    void set_lane(int i, const shape::Ellipsoid& s) { semi_axes.set_lane(i, s.semi_axes); }
};

/// Four runtime convex hulls, one per lane, by their ids in the shape container.
struct ConvexHullWide {
    std::array<std::uint64_t, 4> keys{NONE_PAIR_KEY, NONE_PAIR_KEY, NONE_PAIR_KEY, NONE_PAIR_KEY};
    void set_lane(int i, const shape::ConvexHull& s) { keys[static_cast<std::size_t>(i)] = s.key; }
};

/// Four triangles, one per lane.
struct TriangleWide {
    lanes::Vec3x4 a = lanes::Vec3x4::splat(Eigen::Vector3f::UnitX());
    lanes::Vec3x4 b = lanes::Vec3x4::splat(Eigen::Vector3f::UnitY());
    lanes::Vec3x4 c = lanes::Vec3x4::splat(Eigen::Vector3f::UnitZ());
    void set_lane(int i, const shape::Triangle& s) {
        a.set_lane(i, s.a);
        b.set_lane(i, s.b);
        c.set_lane(i, s.c);
    }
};

/// Same fields as `TriangleWide`; only its tester differs.
struct HFieldTriangleWide : TriangleWide {};

/// The operand type of a payload type.
template <class T>
struct WideOf;
template <>
struct WideOf<shape::Sphere> {
    using type = SphereWide;
};
template <>
struct WideOf<shape::Capsule> {
    using type = CapsuleWide;
};
template <>
struct WideOf<shape::Cylinder> {
    using type = CylinderWide;
};
template <>
struct WideOf<shape::Cuboid> {
    using type = CuboidWide;
};
template <>
struct WideOf<shape::InfinitePlane> {
    using type = InfinitePlaneWide;
};
template <>
struct WideOf<shape::Ellipsoid> {
    using type = EllipsoidWide;
};
template <>
struct WideOf<shape::ConvexHull> {
    using type = ConvexHullWide;
};
template <>
struct WideOf<shape::Triangle> {
    using type = TriangleWide;
};
template <>
struct WideOf<shape::HFieldTriangle> {
    using type = HFieldTriangleWide;
};

template <class T>
using Wide = typename WideOf<T>::type;

}  // namespace phys_collision::collision_tasks
