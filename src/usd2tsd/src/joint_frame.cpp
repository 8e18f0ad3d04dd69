#include "joint_frame.hpp"

#include "usd2tsd/error.hpp"

#include <cmath>

namespace usd2tsd::joint_frame {

Eigen::Quaterniond local_rotation(std::string_view path, const tarquen_usd_scene::UsdPhysicsJoint& joint, int side) {
    const auto& q = side == 0 ? joint.local_rot0 : joint.local_rot1;
    const Eigen::Quaterniond rotation(q[0], q[1], q[2], q[3]);
    const double length = rotation.norm();
    if (!std::isfinite(length) || length == 0.0)
        fail("{}: joint {} has a zero or non-finite physics:localRot{} quaternion", path, joint.path, side);
    return rotation.normalized();
}

}  // namespace usd2tsd::joint_frame
