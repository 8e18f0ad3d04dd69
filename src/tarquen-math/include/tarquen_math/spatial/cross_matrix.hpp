#pragma once

#include <Eigen/Core>

namespace tarquen_math::spatial {

/// The cross-product matrix x×, so that cross_matrix(x) * y == x.cross(y):
/// rows (0, -z, y), (z, 0, -x), (-y, x, 0).
inline Eigen::Matrix3f cross_matrix(const Eigen::Vector3f& x) {
    Eigen::Matrix3f m;
    m << 0.0f, -x.z(), x.y(),
         x.z(), 0.0f, -x.x(),
         -x.y(), x.x(), 0.0f;
    return m;
}

}  // namespace tarquen_math::spatial
