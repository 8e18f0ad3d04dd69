#pragma once

// The five MJCF ways to write an orientation, turned into one unit
// quaternion.

#include <mjcf/model/compiler.hpp>
#include <tarquen_math/angles.hpp>

#include <Eigen/Geometry>

#include <array>
#include <optional>
#include <string_view>

namespace mjcf2tsd {

using CompileOptions = mjcf::CompileOptions;

using tarquen_math::kDegree;

struct OrientationAttrs {
    const std::optional<std::array<float, 4>>& quat;
    const std::optional<std::array<float, 3>>& euler;
    const std::optional<std::array<float, 4>>& axisangle;
    const std::optional<std::array<float, 6>>& xyaxes;
    const std::optional<std::array<float, 3>>& zaxis;
};

struct OrientationCompiler {
    /// The first present of quat, euler, axisangle, xyaxes, zaxis; the
    /// identity with none. A zero `quat` or a zero axis-angle axis would
    /// divide by zero: throws `LoadError` (`Compile`) naming `element` and
    /// the attribute.
    static Eigen::Quaternionf compile(const OrientationAttrs& attrs, const CompileOptions& options,
                                      std::string_view element);
};

/// A `pos` attribute as a vector; the origin when absent.
inline Eigen::Vector3f position_of(const std::optional<std::array<float, 3>>& pos) {
    return pos ? Eigen::Vector3f((*pos)[0], (*pos)[1], (*pos)[2]) : Eigen::Vector3f::Zero();
}

/// The shortest rotation carrying +Z onto `z`; the identity for a zero `z`.
Eigen::Quaternionf rotation_from_z(const Eigen::Vector3f& z);

}  // namespace mjcf2tsd
