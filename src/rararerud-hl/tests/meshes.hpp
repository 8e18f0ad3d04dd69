#pragma once

// Small canonical meshes and mesh sets for the compiler's tests.

#include <rararerud_hl/asset.hpp>

#include <rararerud_mesh_cooking/toolkit/canonical_mesh.hpp>

#include <string>
#include <vector>

namespace rararerud_hl::testing {

/// A closed box between `low` and `high`, triangles wound outwards.
inline asset::CanonicalMesh box_mesh(const Eigen::Vector3f& low, const Eigen::Vector3f& high) {
    asset::CanonicalMesh mesh;
    for (int i = 0; i < 8; ++i) {
        mesh.vertices.emplace_back((i & 1) ? high.x() : low.x(), (i & 2) ? high.y() : low.y(),
                                   (i & 4) ? high.z() : low.z());
    }
    mesh.triangles = {{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6}, {0, 1, 4}, {1, 5, 4},
                      {2, 6, 3}, {3, 6, 7}, {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5}};
    mesh.name = "box";
    mesh.bounds = rararerud_mesh_cooking::toolkit::bounds_of(mesh.vertices);
    return mesh;
}

/// A flat square in the z = 0 plane: no volume.
inline asset::CanonicalMesh flat_mesh() {
    asset::CanonicalMesh mesh;
    mesh.vertices = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
    mesh.triangles = {{0, 1, 2}, {0, 2, 3}};
    mesh.name = "flat";
    mesh.bounds = rararerud_mesh_cooking::toolkit::bounds_of(mesh.vertices);
    return mesh;
}

/// Adds `parts` to `set` as the mesh asset `name`.
inline void add_source(asset::MeshModelSet& set, const std::string& name, std::vector<asset::CanonicalMesh> parts,
                       tarquen_scene_descriptor::assets::MeshTransform transform = {}) {
    auto& source = set.meshes.sources[name];
    source.transform = transform;
    for (auto& part : parts) {
        source.canonical_ids.push_back(set.meshes.meshes.size());
        set.meshes.meshes.push_back(std::move(part));
    }
}

}  // namespace rararerud_hl::testing
