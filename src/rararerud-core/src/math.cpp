/*
 * Builds unit directions perpendicular to a unit normal, either one pair or a fan of k. Both
 * functions start from the same first tangent, so their first directions agree for the same
 * normal.
 */
#include "rararerud_core/math.hpp"

#include <tarquen_math/angles.hpp>

#include <cmath>

namespace rararerud_core::math {

namespace {

/// First tangent: n × u normalised, u the x axis unless n is close to it.
Eigen::Vector3f first_tangent(const Eigen::Vector3f& n) {
    // Crossing with a nearly parallel axis would give a vector close to zero and a poor division
    // below.
    const Eigen::Vector3f u = std::abs(n.x()) < 0.9f ? Eigen::Vector3f::UnitX() : Eigen::Vector3f::UnitY();
    const Eigen::Vector3f t = n.cross(u);
    return t / t.norm();
}

}  // namespace

std::pair<Eigen::Vector3f, Eigen::Vector3f> generate_orthogonal_unit_vectors(const Eigen::Vector3f& n) {
    const Eigen::Vector3f t = first_tangent(n);
    return {t, n.cross(t)};
}

void generate_plannar_symmetric_unit_vectors(const Eigen::Vector3f& n, std::uint64_t k,
                                             std::vector<Eigen::Vector3f>& out) {
    out.clear();
    if (k == 0) return;
    const Eigen::Vector3f v0 = first_tangent(n);
    out.assign(k, v0);
    // The fan covers half a turn, since the opposite directions follow by symmetry: k = 4 gives 0,
    // 45, 90 and 135 degrees.
    const float delta = tarquen_math::kPi / static_cast<float>(k);
    const Eigen::Vector3f n_cross_v0 = n.cross(v0);
    const float n_dot_v0 = n.dot(v0);
    for (std::uint64_t i = 1; i < k; ++i) {
        const float angle = static_cast<float>(i) * delta;
        const float c = std::cos(angle);
        const float s = std::sin(angle);
        // Rodrigues rotation of v0 about n, which must have unit length; the last term is close to
        // zero as v0 is perpendicular to n.
        out[i] = c * v0 + s * n_cross_v0 + ((1.0f - c) * n_dot_v0) * n;
    }
}

}  // namespace rararerud_core::math
