#pragma once

// Rigid bodies joined into one, seen from their common centre of mass in
// world axes and in double: links far from the origin would otherwise lose
// a rod's small moments to the parallel-axis terms.

#include "rararerud_hl/model/link.hpp"

#include <tarquen_math/spatial/spatial_inertia.hpp>

#include <Eigen/Core>

namespace rararerud_hl::compile::linktree::low {

struct Composite {
    double mass = 0.0;
    Eigen::Vector3d center = Eigen::Vector3d::Zero();
    Eigen::Matrix3d about_center = Eigen::Matrix3d::Zero();

    /// The inertia about the point `p`.
    Eigen::Matrix3d about(const Eigen::Vector3d& p) const;

    /// Joins `other` to this body; a massless `other` adds nothing.
    void add(const Composite& other);
};

/// `inertia`, given about the origin of a frame at world pose `pose`; a
/// massless one is an empty composite.
Composite in_world(const tarquen_math::spatial::spatial_inertia::RigidBodyInertia& inertia,
                   const model::link::Pose& pose);

}  // namespace rararerud_hl::compile::linktree::low
