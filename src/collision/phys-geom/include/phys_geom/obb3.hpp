#pragma once

#include "phys_geom/aabb3.hpp"

#include <Eigen/Dense>

namespace phys_geom::obb3 {

/// Box with its own orientation.
struct OrientedBoundingBox3 {
    /// Turns box-frame directions into the frame the box is given in.
    Eigen::Quaternionf rotation = Eigen::Quaternionf::Identity();
    Eigen::Vector3f center = Eigen::Vector3f::Zero();
    Eigen::Vector3f half_extents = Eigen::Vector3f::Zero();

    /// Smallest axis-aligned box that contains this one.
    aabb3::Aabb3 axis_aligned_bounding_box() const;
};

}  // namespace phys_geom::obb3
