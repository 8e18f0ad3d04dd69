/*
 * Computes distance and gradient for a capsule along the y axis, both from the vector between the
 * point and its nearest axis point.
 */
#include "phys_collision/shapes/sdf/capsule.hpp"

#include "analytic_point.hpp"

#include <algorithm>
#include <cmath>

namespace phys_collision::shapes::sdf::capsule {
namespace {

// From the point to its nearest point on the capsule's axis segment.
Eigen::Vector3f from_axis(const Eigen::Vector3f& point, float half_height) {
    // With half_height 1, y = 3 leaves 2 and y = 0.5 leaves 0, which makes the vector purely
    // radial beside the segment.
    return {point.x(), point.y() - std::clamp(point.y(), -half_height, half_height), point.z()};
}

}  // namespace

SdfDistanceResult AnalyticCapsuleField::signed_distance(const Eigen::Vector3f& point) const {
    if (const auto error = check_analytic_point(domain, point)) return *error;
    return from_axis(point, half_height).norm() - radius;
}

SdfSampleResult AnalyticCapsuleField::sample(const Eigen::Vector3f& point) const {
    if (const auto error = check_analytic_point(domain, point)) return *error;
    const Eigen::Vector3f w = from_axis(point, half_height);
    const float squared = w.squaredNorm();
    // On the axis no direction is nearest, so sampling fails although signed_distance still
    // returns -radius there.
    if (squared <= kDegenerateSquaredLength) return SdfQueryError::DegenerateGradient;
    const float length = std::sqrt(squared);
    return SdfSample{length - radius, w / length};
}

}  // namespace phys_collision::shapes::sdf::capsule
