#pragma once

// 4x4 matrices of the stage in the row-vector convention: a point is the
// row (x, y, z, 1) and is transformed as p·M, so in A·B the factor A acts
// first and the translation sits in the last row.

#include <Eigen/Core>
#include <Eigen/LU>

#include <cmath>
#include <optional>

namespace usd_reader {

using Matrix4d = Eigen::Matrix<double, 4, 4, Eigen::RowMajor>;

/// The inverse, none when the magnitude of the determinant is below 1e-12.
inline std::optional<Matrix4d> inverse(const Matrix4d& m) {
    if (!(std::abs(m.determinant()) >= 1e-12)) return std::nullopt;
    return Matrix4d(m.inverse());
}

}  // namespace usd_reader
