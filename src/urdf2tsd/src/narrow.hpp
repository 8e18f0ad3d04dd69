#pragma once

// URDF reals are doubles; the descriptor holds floats.

#include <vorrik_utils/narrow.hpp>

#include <Eigen/Core>

namespace urdf2tsd {

using vorrik_utils::narrow_f32;

template <class Derived>
auto narrow(const Eigen::MatrixBase<Derived>& m) {
    return m.unaryExpr([](double x) { return narrow_f32(x); }).eval();
}

}  // namespace urdf2tsd
