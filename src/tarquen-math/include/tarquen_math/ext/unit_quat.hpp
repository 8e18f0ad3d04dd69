#pragma once

#include <Eigen/Geometry>

#include <cstdint>

namespace tarquen_math::ext {

/// Axis sequence of Euler angles, coded as the MJCF `eulerseq`.
enum class EulerOrder : std::uint8_t {
    Zyx = 0,
    Zxy = 1,
    Yxz = 2,
    Yzx = 3,
    Xyz = 4,
    Xzy = 5,
};

/// The unit quaternion of Euler angles a, b, c (radians) about the first,
/// second and third axis of `order`, composed as q₁·q₂·q₃: rotations about
/// the moving (body) axes in the named order. The order is one of the six
/// enumerators; any other value is a broken invariant.
Eigen::Quaternionf from_euler(EulerOrder order, float a, float b, float c);

}  // namespace tarquen_math::ext
