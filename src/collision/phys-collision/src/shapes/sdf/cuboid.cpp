/*
 * Computes distance and gradient for an origin-centered box from the per-axis excess over its half
 * extents.
 */
#include "phys_collision/shapes/sdf/cuboid.hpp"

#include "analytic_point.hpp"

#include <algorithm>
#include <cmath>

namespace phys_collision::shapes::sdf::cuboid {
namespace {

// How far the point lies beyond each face pair (negative inside).
Eigen::Vector3f face_excess(const Eigen::Vector3f& point, const Eigen::Vector3f& half_extents) {
    return point.cwiseAbs() - half_extents;
}

// At most one term is nonzero: (3, 4, -1) lies outside at distance 5, while (-1, -2, -3) lies
// inside at -1, the nearest face.
float distance_from_excess(const Eigen::Vector3f& q) { return std::min(q.maxCoeff(), 0.0f) + q.cwiseMax(0.0f).norm(); }

// Zero maps to +1, so a point on a center plane still gets a full-length normal.
float sign_of(float coordinate) { return coordinate < 0.0f ? -1.0f : 1.0f; }

}  // namespace

SdfDistanceResult AnalyticCuboidField::signed_distance(const Eigen::Vector3f& point) const {
    if (const auto error = check_analytic_point(domain, point)) return *error;
    return distance_from_excess(face_excess(point, half_extents));
}

SdfSampleResult AnalyticCuboidField::sample(const Eigen::Vector3f& point) const {
    if (const auto error = check_analytic_point(domain, point)) return *error;
    const Eigen::Vector3f q = face_excess(point, half_extents);
    const Eigen::Vector3f e = q.cwiseMax(0.0f);
    Eigen::Vector3f gradient = Eigen::Vector3f::Zero();
    const float squared = e.squaredNorm();
    // Outside, the gradient points away from the nearest box point, mirrored back into the point's
    // octant. Inside or on the surface that length vanishes, so the normal of the nearest face is
    // used, with ties going to x, then y.
    if (squared > kDegenerateSquaredLength) {
        gradient = e / std::sqrt(squared);
        for (int axis = 0; axis < 3; ++axis) gradient[axis] *= sign_of(point[axis]);
    } else {
        const int axis = (q.x() >= q.y() && q.x() >= q.z()) ? 0 : (q.y() >= q.z() ? 1 : 2);
        gradient[axis] = sign_of(point[axis]);
    }
    if (!gradient.allFinite()) return SdfQueryError::DegenerateGradient;
    return SdfSample{distance_from_excess(q), gradient};
}

}  // namespace phys_collision::shapes::sdf::cuboid
