#pragma once

// Writers of a vector or a pose into a float record, shared by the kernels.

#include <Eigen/Core>
#include <Eigen/Geometry>

namespace rararerud_py::kernels {

/// x, y, z.
inline void put3(float* out, const Eigen::Vector3f& v) {
    out[0] = v.x();
    out[1] = v.y();
    out[2] = v.z();
}

/// The 7 floats of a pose: position x, y, z, then quaternion x, y, z, w.
inline void put_pose(float* out, const Eigen::Vector3f& position, const Eigen::Quaternionf& rotation) {
    put3(out, position);
    out[3] = rotation.x();
    out[4] = rotation.y();
    out[5] = rotation.z();
    out[6] = rotation.w();
}

}  // namespace rararerud_py::kernels
