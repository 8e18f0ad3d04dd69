#pragma once

// The distinct cooking work of a scene, derived from its collidable mesh and
// SDF geometries.

#include "rararerud_mesh_cooking/pipeline/key.hpp"
#include "rararerud_mesh_cooking/pipeline/source.hpp"

#include <tarquen_scene_descriptor/assets/mesh_asset.hpp>
#include <tarquen_scene_descriptor/world.hpp>

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace rararerud_mesh_cooking::pipeline::request {

namespace assets = tarquen_scene_descriptor::assets;

struct MeshSourceRegistration {
    source::MeshSourceInfo info;
    assets::MeshCollisionCookPolicy policy = assets::MeshCollisionCookPolicy::Default;
};
using Registrations = std::unordered_map<std::string, MeshSourceRegistration>;

/// One distinct use of a mesh by collidable geometries.
struct MeshUsage {
    std::string name;
    std::optional<Eigen::Vector3f> scale;
    bool is_sdf = false;
};

/// One unit of cooking work; unique per (scale key, canonical mesh, policy).
struct MeshCookRequest {
    std::string name;
    /// The source's scale composed with the geometry's.
    std::optional<Eigen::Vector3f> scale;
    std::size_t canonical_id = 0;
    assets::MeshCollisionCookPolicy policy = assets::MeshCollisionCookPolicy::Default;
};

using UsageRequests = std::unordered_map<key::MeshUsageKey, std::vector<std::size_t>, key::MeshUsageKeyHash>;

/// The requests in creation order and, per use, the positions of its
/// requests in the source's sub-mesh order. Throws `MeshCookingError`, or
/// `LoadError` ("mesh path is not specified") for a geometry without a mesh.
std::pair<std::vector<MeshCookRequest>, UsageRequests> collect_mesh_cook_requests(const Registrations& registrations,
                                                                                  const tarquen_scene_descriptor::World& world);

}  // namespace rararerud_mesh_cooking::pipeline::request
