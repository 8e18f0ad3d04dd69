#pragma once

// Signed-distance fields: the distance of a local point to a shape's surface
// (negative inside) and its gradient. Octree fields cooked from meshes and the
// analytic fields of the primitive shapes answer alike, so that SDF collision
// treats every shape the same way.

#include <Eigen/Core>

#include <concepts>
#include <cstdint>
#include <variant>

namespace phys_collision::shapes::sdf {

struct SdfSample {
    float distance = 0.0f;
    /// Spatial derivative of the distance; not normalised.
    Eigen::Vector3f gradient = Eigen::Vector3f::Zero();
};

/// Why a field cannot answer at a point.
enum class SdfQueryError : std::uint8_t {
    /// Outside the field's domain box, or no leaf holds the point.
    OutsideDomain = 0,
    /// The leaf found has no usable bound, or (analytic fields) the point is not finite.
    InvalidQuery = 1,
    /// No usable gradient exists at the point.
    DegenerateGradient = 2,
};

using SdfDistanceResult = std::variant<float, SdfQueryError>;
using SdfSampleResult = std::variant<SdfSample, SdfQueryError>;

template <class Field>
concept SdfField = requires(const Field& field, const Eigen::Vector3f& point) {
    { field.signed_distance(point) } -> std::same_as<SdfDistanceResult>;
    { field.sample(point) } -> std::same_as<SdfSampleResult>;
};

/// Squared lengths at or below this (2^-46) count as zero when normalising.
inline constexpr float kDegenerateSquaredLength = 1.4210855e-14f;

}  // namespace phys_collision::shapes::sdf
