#pragma once

#include "tarquen_usd_scene/schema/joint.hpp"

#include <Eigen/Geometry>

#include <string_view>

namespace usd2tsd::joint_frame {

/// The joint's `physics:localRot{side}`, normalised; a zero or non-finite
/// quaternion fails the conversion instead of putting NaN into the world.
Eigen::Quaterniond local_rotation(std::string_view path, const tarquen_usd_scene::UsdPhysicsJoint& joint, int side);

}  // namespace usd2tsd::joint_frame
