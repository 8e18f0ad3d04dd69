#pragma once

#include "rararerud_hl/model/apparent.hpp"
#include "rararerud_hl/model/link.hpp"

#include <Eigen/Core>
#include <Eigen/Geometry>

#include <vector>

namespace rararerud_hl::compute {

/// The rotation matrix of `q` by the standard formula, without normalising
/// it first (first diagonal entry w² + x² − y² − z²).
Eigen::Matrix3f quaternion_matrix(const Eigen::Quaternionf& q);

/// The world pose of every apparent link in the scene's configuration: a
/// base link's local pose, a child's local pose after its parent's. A parent
/// not before its child is a broken invariant.
std::vector<model::link::Pose> compute_link_poses(const model::apparent::ApparentModel& model);

}  // namespace rararerud_hl::compute
