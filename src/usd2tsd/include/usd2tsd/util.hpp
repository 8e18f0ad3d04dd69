#pragma once

// Poses of prims from their USD transforms, and prim-path helpers.

#include "usd2tsd/graph.hpp"
#include "usd2tsd/source.hpp"

#include <Eigen/Core>
#include <Eigen/Geometry>

#include <optional>
#include <string>
#include <string_view>

namespace usd2tsd::util {

struct Transform {
    Eigen::Quaternionf rotation = Eigen::Quaternionf::Identity();
    Eigen::Vector3f translation = Eigen::Vector3f::Zero();
    /// The prim's world scale; it never enters a pose.
    Eigen::Vector3f scale = Eigen::Vector3f::Ones();
};

Transform world_transform(const UsdSceneSource& stage, std::string_view prim_path);
/// Relative to the prim `parent_path`, or to the world when it is absent.
Transform relative_transform(const UsdSceneSource& stage, std::string_view prim_path,
                             const std::optional<std::string>& parent_path);
std::optional<std::string> nearest_rigid_ancestor(std::string_view prim_path, const graph::SceneGraph& graph);
[[noreturn]] void invalid_mesh_index(std::string_view mesh_path);

}  // namespace usd2tsd::util
