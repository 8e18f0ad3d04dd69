#pragma once

#include "rararerud_hl/model/inertial.hpp"

#include <Eigen/Core>

#include <string>
#include <utility>

namespace rararerud_hl::model::inertial::detail {

/// Throws the `InvalidValue` failure `message`.
[[noreturn]] inline void invalid(std::string message) { throw Error(Error::InvalidValue{std::move(message)}); }

/// Each principal moment is at most the sum of the other two, within
/// max × 1e-6.
inline bool satisfies_triangle_rule(const Eigen::Vector3f& moments) {
    const float tolerance = moments.maxCoeff() * 1e-6f;
    const float i1 = moments.x(), i2 = moments.y(), i3 = moments.z();
    return i1 + i2 >= i3 - tolerance && i1 + i3 >= i2 - tolerance && i2 + i3 >= i1 - tolerance;
}

}  // namespace rararerud_hl::model::inertial::detail
