#pragma once

#include <Eigen/Dense>

namespace phys_inertia {

struct Diagonalization {
    /// Diagonal of R^T A R, unsorted.
    Eigen::Vector3f diagonal;
    /// R as a unit quaternion.
    Eigen::Quaternionf rotation;
};

/// Splits a symmetric matrix A into R diag(d) R^T by at most 24 Jacobi
/// rotations accumulated in a quaternion. A diagonal matrix comes back
/// unchanged with the identity rotation.
Diagonalization diagonalize(const Eigen::Matrix3f& a);

}  // namespace phys_inertia
