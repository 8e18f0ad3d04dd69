#pragma once

// The narrow phase's shape value: simple shapes by size, shapes with large
// data by their key into the `ShapeContainer`. Capsules and cylinders run
// along local +Y; an infinite plane is y = 0 of its frame, solid below.

#include <Eigen/Core>

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <variant>

namespace phys_collision {

namespace shape {

/// A box by its half extents.
struct Cuboid {
    Eigen::Vector3f half_extents = Eigen::Vector3f::Zero();
};
/// A ball by its radius.
struct Sphere {
    float radius = 0.0f;
};
/// The points within `radius` of a segment of half length `half_height` along local y.
struct Capsule {
    float half_height = 0.0f;
    float radius = 0.0f;
};
/// A cylinder along local y: half height and radius.
struct Cylinder {
    float half_height = 0.0f;
    float radius = 0.0f;
};
/// A runtime hull id into the convex-hull set of the container.
struct ConvexHull {
    std::uint64_t key = 0x1FFFFFFFFull;
};
/// A key into the SDF set of the container.
struct Sdf {
    std::uint64_t key = 0x1FFFFFFFFull;
};
/// The value is carried into the pair records unchanged.
struct InfinitePlane {
    float value = 0.0f;
};
/// An ellipsoid by its semi-axes.
struct Ellipsoid {
    Eigen::Vector3f semi_axes = Eigen::Vector3f::Zero();
};
/// A shape owned by a shape plug-in: its id, and the handle inside its set.
struct Custom {
    std::uint64_t plugin_id = 0;
    std::uint64_t handle = 0;
};
/// Only in triangle pair records; the neutral lane default is the unit triangle.
struct Triangle {
    Eigen::Vector3f a = Eigen::Vector3f::UnitX();
    Eigen::Vector3f b = Eigen::Vector3f::UnitY();
    Eigen::Vector3f c = Eigen::Vector3f::UnitZ();
};
/// A height-field triangle: the same data, another tester.
struct HFieldTriangle : Triangle {};

}  // namespace shape

/// The kind tags of `Shape`, in variant order.
enum class ShapeKind : std::uint32_t {
    Cuboid = 0,
    Sphere = 1,
    Capsule = 2,
    Cylinder = 3,
    ConvexHull = 4,
    Sdf = 5,
    InfinitePlane = 6,
    Ellipsoid = 7,
    Custom = 8,
};

using Shape = std::variant<shape::Cuboid, shape::Sphere, shape::Capsule, shape::Cylinder, shape::ConvexHull, shape::Sdf,
                           shape::InfinitePlane, shape::Ellipsoid, shape::Custom>;

inline ShapeKind kind_of(const Shape& shape) { return static_cast<ShapeKind>(shape.index()); }

namespace detail {
template <class T, class V>
struct AlternativeIndex;
template <class T, class... Ts>
struct AlternativeIndex<T, std::variant<Ts...>> {
    static constexpr std::size_t value = [] {
        std::size_t index = 0;
        ((std::is_same_v<T, Ts> ? false : (++index, true)) && ...);
        return index;
    }();
};
}  // namespace detail

/// The kind of a payload type of `Shape`.
template <class T>
constexpr ShapeKind kind_v = static_cast<ShapeKind>(detail::AlternativeIndex<T, Shape>::value);

}  // namespace phys_collision
