#pragma once

// What every closed-form ray test shares.

#include "phys_raycast/ray.hpp"

#include <Eigen/Core>

#include <algorithm>
#include <optional>

namespace phys_raycast::shapes::detail {

/// A ray the tests can answer: finite, with a direction that is not zero.
inline bool castable(const Ray& ray) {
    return ray.origin.allFinite() && ray.direction.allFinite() && ray.direction.squaredNorm() > 0.0f;
}

/// The answer for an origin inside the shape. The direction is normalised
/// again so that the normal is a unit vector even for a direction that is
/// unit only up to rounding.
inline std::optional<RayHit> inside_hit(const Eigen::Vector3f& direction, float max_distance, bool skip_inside) {
    if (skip_inside || !(0.0f <= max_distance)) return std::nullopt;
    return RayHit{0.0f, -direction.normalized()};
}

/// A hit at `distance` with the normal along `outward` (any length but 0),
/// or nothing beyond the maximum. Written so that a NaN is a miss.
inline std::optional<RayHit> hit_within(float distance, const Eigen::Vector3f& outward, float max_distance) {
    if (!(distance <= max_distance)) return std::nullopt;
    return RayHit{distance, outward.normalized()};
}

/// A sphere of `radius` around `centre`, for a ray moved forward by `shift`
/// to `start` without passing the sphere. Distances count from the unmoved origin.
std::optional<RayHit> shifted_sphere(const Eigen::Vector3f& start, const Eigen::Vector3f& direction, float shift,
                                     const Eigen::Vector3f& centre, float radius, float max_distance, bool skip_inside);

/// The ray against the infinite cylinder of `radius` around the y axis, after
/// moving the origin forward to the sphere of `bound` around the shape.
struct AxialRay {
    Eigen::Vector3f start;
    float shift;
    /// Squared length of the direction across the axis.
    float a;
    /// The start's offset across the axis, dotted with the direction.
    float b;
    /// Squared distance of the start from the axis, less the squared radius.
    float c;

    AxialRay(const Ray& ray, float bound, float radius);

    /// Outside the cylinder's radius and moving away from its axis.
    bool receding() const { return b > 0.0f && c > 0.0f; }
    /// Not parallel to the axis.
    bool crosses_axis() const { return a > 1e-8f; }

    /// Where the ray enters the infinite cylinder, counted from the start;
    /// none when it misses it. Only for a ray that crosses the axis.
    std::optional<float> entry() const;

    /// The hit on the side at `entry`: an inside hit when the entry lies
    /// behind the origin.
    std::optional<RayHit> side_hit(const Eigen::Vector3f& direction, float entry, float max_distance,
                                   bool skip_inside) const;

    /// For a ray that crosses the axis of a shape whose side spans
    /// -half_height to half_height: the end `end(±half_height)` when the ray
    /// enters the infinite cylinder (or starts, when it enters behind its
    /// origin) beyond that end, else the side.
    template <class End>
    std::optional<RayHit> side_or_end(const Eigen::Vector3f& direction, float half_height, float max_distance,
                                      bool skip_inside, End&& end) const {
        const std::optional<float> t = entry();
        if (!t) return std::nullopt;
        const float y = start.y() + direction.y() * std::max(-shift, *t);
        if (y > half_height) return end(half_height);
        if (y < -half_height) return end(-half_height);
        return side_hit(direction, *t, max_distance, skip_inside);
    }
};

}  // namespace phys_raycast::shapes::detail
