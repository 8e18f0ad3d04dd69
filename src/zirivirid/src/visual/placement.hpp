#pragma once

// How the visuals of a geometry or site are turned into the scene's frame.

#include <tarquen_scene_descriptor/multibody/geom.hpp>

#include <Eigen/Geometry>

#include <cmath>

namespace zirivirid::visual::detail {

/// q followed by +90 degrees about local X: the render meshes of planes,
/// capsules and cylinders run along +Y, the scene's along +Z.
inline Eigen::Quaternionf quarter_turn_about_x(const Eigen::Quaternionf& q) {
    const float h = std::sqrt(0.5f);
    return Eigen::Quaternionf(h * (q.w() - q.x()), h * (q.x() + q.w()), h * (q.y() + q.z()), h * (q.z() - q.y()));
}

/// A geometry's orientation as its render meshes need it.
inline Eigen::Quaternionf geometry_orientation(tarquen_scene_descriptor::multibody::geom::ShapeType shape,
                                               const Eigen::Quaternionf& orientation) {
    using tarquen_scene_descriptor::multibody::geom::ShapeType;
    const bool along_y = shape == ShapeType::Plane || shape == ShapeType::Capsule || shape == ShapeType::Cylinder ||
                         shape == ShapeType::InfinitePlane;
    return along_y ? quarter_turn_about_x(orientation) : orientation;
}

}  // namespace zirivirid::visual::detail
