#pragma once

// What the narrow phase, the ray casts and the bounds code ask of any store
// of shapes with large data, without knowing its kind.

#include "phys_geom/aabb3.hpp"

#include "vorrik_utils/error.hpp"

#include <Eigen/Core>

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

namespace phys_collision::shapes {

/// A ray hit: distance in multiples of the direction, and a unit normal.
struct RayHit {
    float distance = 0.0f;
    Eigen::Vector3f normal = Eigen::Vector3f::UnitY();
};

/// A ray in a shape's local frame. With `solid` clear, a ray starting inside
/// hits at distance 0 against its direction; with it set such a ray misses.
struct Ray {
    Eigen::Vector3f origin = Eigen::Vector3f::Zero();
    Eigen::Vector3f direction = Eigen::Vector3f::UnitX();
    float max_distance = 0.0f;
    std::uint8_t solid = 0;
};

/// A query a stored kind cannot answer (a hull has no distance field). The
/// caller gets it as an error to report, not as a broken invariant.
class UnsupportedShapeQuery : public vorrik_utils::Error {
public:
    using vorrik_utils::Error::Error;
};

/// Every operation taking an id aborts with a `Panic` when the id does not
/// resolve in the set.
class ShapeSetTrait {
public:
    virtual ~ShapeSetTrait() = default;
    /// A deep copy keeping slot generations, so ids keep their meaning.
    virtual std::unique_ptr<ShapeSetTrait> clone_box() const = 0;

    virtual phys_geom::aabb3::Aabb3 compute_aabb(std::uint64_t id) const = 0;
    virtual std::pair<float, float> max_radius_and_max_angular_expansion(std::uint64_t id) const = 0;
    virtual std::optional<RayHit> raycast(std::uint64_t id, const Ray& ray) const = 0;
    /// True inside, false outside, nothing within `threshold` of the surface.
    /// May throw `UnsupportedShapeQuery`, like `signed_distance_to_point`.
    virtual std::optional<bool> contains_point_with_threshold(std::uint64_t id, const Eigen::Vector3f& point,
                                                              float threshold) const = 0;
    /// Negative inside; none when the shape cannot tell (a failed query, or a
    /// kind that answers no distance), never a made-up 0.
    virtual std::optional<float> signed_distance_to_point(std::uint64_t id, const Eigen::Vector3f& point) const = 0;
    virtual float compute_volume(std::uint64_t id) const = 0;
};

}  // namespace phys_collision::shapes
