/*
 * Evaluates the exact signed distance of a sphere centred at the origin, and its gradient, once
 * the point has passed the domain check that both queries share.
 */
#include "phys_collision/shapes/sdf/sphere.hpp"

#include "analytic_point.hpp"

#include <cmath>

namespace phys_collision::shapes::sdf::sphere {

SdfDistanceResult AnalyticSphereField::signed_distance(const Eigen::Vector3f& point) const {
    if (const auto error = check_analytic_point(domain, point)) return *error;
    return point.norm() - radius;
}

SdfSampleResult AnalyticSphereField::sample(const Eigen::Vector3f& point) const {
    if (const auto error = check_analytic_point(domain, point)) return *error;
    const float squared = point.squaredNorm();
    // Near the centre point / length has no usable direction, so only the gradient query fails
    // there; signed_distance needs no division.
    if (squared <= kDegenerateSquaredLength) return SdfQueryError::DegenerateGradient;
    const float length = std::sqrt(squared);
    return SdfSample{length - radius, point / length};
}

}  // namespace phys_collision::shapes::sdf::sphere
