#pragma once

#include "tarquen_math/spatial/spatial_vec.hpp"
#include "tarquen_math/spatial/transform.hpp"

#include <Eigen/Core>
#include <Eigen/Geometry>

#include <utility>

namespace rararerud_core::model::joint::kinematics {

/// Joint transform and joint velocity of a ball joint with quaternion `q`
/// and DOF velocities `omega`: rotation = the transpose of q's rotation
/// matrix computed without normalising, no translation; velocity (ω; 0).
inline std::pair<tarquen_math::spatial::transform::PluckerTransform,
                 tarquen_math::spatial::spatial_vec::MotionVector>
calc_spherical(const Eigen::Quaternionf& q, const Eigen::Vector3f& omega) {
    const float x = q.x(), y = q.y(), z = q.z(), w = q.w();
    Eigen::Matrix3f e;
    e << w * w + x * x - y * y - z * z, 2.0f * (x * y + w * z), 2.0f * (x * z - w * y),
         2.0f * (x * y - w * z), w * w - x * x + y * y - z * z, 2.0f * (y * z + w * x),
         2.0f * (x * z + w * y), 2.0f * (y * z - w * x), w * w - x * x - y * y + z * z;
    return {{e, Eigen::Vector3f::Zero()}, {omega, Eigen::Vector3f::Zero()}};
}

}  // namespace rararerud_core::model::joint::kinematics
