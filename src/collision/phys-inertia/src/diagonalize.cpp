/*
 * Runs Jacobi iteration on a symmetric 3x3 matrix, keeping the accumulated rotation as a
 * quaternion. Each pass recomputes R^T A R from the input, so rounding does not pile up in a
 * working matrix, and then multiplies in a turn that zeroes the largest off-diagonal entry.
 */
#include "phys_inertia/diagonalize.hpp"

#include <cmath>

namespace phys_inertia {

Diagonalization diagonalize(const Eigen::Matrix3f& a) {
    Eigen::Quaternionf q = Eigen::Quaternionf::Identity();
    for (int iteration = 0; iteration < 24; ++iteration) {
        const Eigen::Matrix3f r = q.toRotationMatrix();
        const Eigen::Matrix3f d = r.transpose() * a * r;
        // Rotate about the axis whose off-diagonal pair is largest.
        const float o0 = std::abs(d(1, 2));
        const float o1 = std::abs(d(0, 2));
        const float o2 = std::abs(d(0, 1));
        const int k = (o0 > o1 && o0 > o2) ? 0 : (o1 > o2 ? 1 : 2);
        const int k1 = (k + 1) % 3;
        const int k2 = (k + 2) % 3;
        const float o = d(k1, k2);
        if (o == 0.0f) break;
        const float s = d(k1, k1) - d(k2, k2);
        // The remaining angle is about o / s, here under 2.5e-7 radians, too small to matter in
        // float.
        if (std::abs(s) > 4.0e6f * std::abs(o)) break;

        const float theta = s / (2.0f * o);  // cot of twice the rotation angle
        Eigen::Quaternionf step;
        if (std::abs(theta) > 1000.0f) {
            // Tiny angle: first-order quaternion, normalised below.
            step.coeffs() << 0.0f, 0.0f, 0.0f, 1.0f;
            // A cotangent theta of the doubled angle means an angle near 1 / (2 theta); the
            // quaternion holds the sine of half of it.
            step.coeffs()[k] = 1.0f / (4.0f * theta);
        } else {
            // The smaller root for the tangent keeps the turn within 45 degrees; theta = 0 gives t
            // = 1, exactly 45.
            const float t = 1.0f / (std::abs(theta) + std::sqrt(theta * theta + 1.0f));
            const float c = 1.0f / std::sqrt(t * t + 1.0f);
            step.coeffs() << 0.0f, 0.0f, 0.0f, std::sqrt((1.0f + c) * 0.5f);
            step.coeffs()[k] = std::copysign(1.0f, theta) * std::sqrt((1.0f - c) * 0.5f);
        }
        q = (q * step).normalized();
    }
    const Eigen::Matrix3f r = q.toRotationMatrix();
    const Eigen::Matrix3f d = r.transpose() * a * r;
    return {d.diagonal(), q};
}

}  // namespace phys_inertia
