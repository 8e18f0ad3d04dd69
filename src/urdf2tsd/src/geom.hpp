#pragma once

// URDF collision and visual elements into geometries, and URDF materials,
// textures and meshes into the asset catalog.

#include "urdf2tsd/robot.hpp"

#include <tarquen_scene_descriptor/assets/asset_specs.hpp>
#include <tarquen_scene_descriptor/multibody/geom.hpp>
#include <tarquen_scene_descriptor/multibody/link.hpp>

#include <cstddef>
#include <string_view>
#include <vector>

namespace urdf2tsd::compile::geom {

namespace tsd = tarquen_scene_descriptor;

/// Rz(yaw)·Ry(pitch)·Rx(roll).
Eigen::Quaternionf rotation_from_rpy(const Eigen::Vector3d& rpy);

/// The robot's top-level materials, later ones replacing earlier ones of
/// the same name. Throws `LoadError` (`Compile`) for a colour outside 0..1
/// or NaN, naming the material.
void add_robot_materials(const urdf::Robot& robot, tsd::assets::AssetSpecs& assets);

/// Collision geometries, then visual geometries, of one link.
void compile_link_geoms(const urdf::Link& link, tsd::assets::AssetSpecs& assets, std::vector<tsd::multibody::geom::Geometry>& out);

/// URDF does not ask geometry names to be unique, the descriptor does: every
/// geometry whose name is repeated anywhere in the robot takes its link's
/// name as a prefix ("{link}_{name}", a number added should that be taken
/// too), with one warning per renamed geometry.
void make_geometry_names_unique(std::vector<tsd::multibody::Body>& bodies);

}  // namespace urdf2tsd::compile::geom
