/*
 * Computes distance and gradient for a cylinder along the y axis from two excesses, one radial and
 * one axial. Sampling picks the rim, a cap or the side by comparing them.
 */
#include "phys_collision/shapes/sdf/cylinder.hpp"

#include "analytic_point.hpp"

#include <algorithm>
#include <cmath>

namespace phys_collision::shapes::sdf::cylinder {
namespace {

// Radial excess a and axial excess b of a point (negative inside).
struct Excess {
    // Kept beside the root because the degeneracy checks compare squared lengths.
    float radial_squared;
    float radial;
    float a;
    float b;
};

Excess excess_of(const Eigen::Vector3f& point, float half_height, float radius) {
    const float radial_squared = point.x() * point.x() + point.z() * point.z();
    const float radial = std::sqrt(radial_squared);
    return {radial_squared, radial, radial - radius, std::abs(point.y()) - half_height};
}

float distance_from_excess(const Excess& e) {
    const float a = std::max(e.a, 0.0f);
    const float b = std::max(e.b, 0.0f);
    // Inside, the larger (less negative) excess is the distance; outside, the positive parts
    // combine, so 3 and 4 give 5.
    return std::min(std::max(e.a, e.b), 0.0f) + std::sqrt(a * a + b * b);
}

}  // namespace

SdfDistanceResult AnalyticCylinderField::signed_distance(const Eigen::Vector3f& point) const {
    if (const auto error = check_analytic_point(domain, point)) return *error;
    return distance_from_excess(excess_of(point, half_height, radius));
}

SdfSampleResult AnalyticCylinderField::sample(const Eigen::Vector3f& point) const {
    if (const auto error = check_analytic_point(domain, point)) return *error;
    const Excess e = excess_of(point, half_height, radius);
    const float axial_sign = point.y() >= 0.0f ? 1.0f : -1.0f;
    Eigen::Vector3f gradient;
    // Beyond both the side and a cap, the nearest point is on the rim. With radius and half_height
    // 1, the point (4, 5, 0) has excesses 3 and 4 and gradient (0.6, 0.8, 0).
    if (e.a > 0.0f && e.b > 0.0f) {
        if (e.radial_squared <= kDegenerateSquaredLength) return SdfQueryError::DegenerateGradient;
        const float rim = std::sqrt(e.a * e.a + e.b * e.b);
        gradient = {point.x() / e.radial * e.a / rim, axial_sign * e.b / rim, point.z() / e.radial * e.a / rim};
    } else if (e.b > e.a) {
        gradient = {0.0f, axial_sign, 0.0f};
    } else {
        // Equal excesses land here too. The axis has no radial direction, so the center of a tall
        // cylinder fails here, while the cap branch above works on the axis.
        if (e.radial_squared <= kDegenerateSquaredLength) return SdfQueryError::DegenerateGradient;
        gradient = {point.x() / e.radial, 0.0f, point.z() / e.radial};
    }
    if (!gradient.allFinite()) return SdfQueryError::DegenerateGradient;
    return SdfSample{distance_from_excess(e), gradient};
}

}  // namespace phys_collision::shapes::sdf::cylinder
