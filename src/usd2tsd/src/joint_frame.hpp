#pragma once

// Joint frames: each joint names a frame in each of its two bodies, and the
// two frames coincide, so a child link's pose follows from its parent's.

#include "tarquen_usd_scene/schema/joint.hpp"
#include "usd2tsd/graph.hpp"
#include "usd2tsd/source.hpp"
#include "usd2tsd/util.hpp"

#include <Eigen/Geometry>

#include <string>
#include <string_view>

namespace usd2tsd::joint_frame {

/// The joint's `physics:localRot{side}`, normalised; a zero or non-finite
/// quaternion fails the conversion instead of putting NaN into the world.
Eigen::Quaterniond local_rotation(std::string_view path, const tarquen_usd_scene::UsdPhysicsJoint& joint, int side);

/// The joint's frame in the body of side `side` (0 or 1).
graph::JointFrame frame(std::string_view path, const tarquen_usd_scene::UsdPhysicsJoint& joint, int side);

/// Where an edge's frames put its child link.
struct Placement {
    /// The child link in its parent link's frame, the world's for a root.
    util::Transform pose;
    /// The joint's position in the child link's frame.
    Eigen::Vector3f anchor = Eigen::Vector3f::Zero();
};

/// Local positions are in the bodies' own coordinates, so they take the
/// bodies' world scale; link frames never do.
Placement place_child(const UsdSceneSource& stage, const graph::JointEdge& edge, const std::string& child);

}  // namespace usd2tsd::joint_frame
