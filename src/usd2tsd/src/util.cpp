/*
 * Turns stage matrices into rotation, translation and scale, relates one prim's pose to another's,
 * and finds the rigid body a prim belongs to by walking up its path.
 */
#include "usd2tsd/util.hpp"

#include "tarquen_usd_scene/transform.hpp"
#include "usd2tsd/error.hpp"

namespace usd2tsd::util {

Transform world_transform(const UsdSceneSource& stage, std::string_view prim_path) {
    const usd_reader::Matrix4d matrix = stage.world_matrix(prim_path);
    tarquen_usd_scene::DecomposedTransform parts;
    try {
        parts = tarquen_usd_scene::UsdTransform{matrix}.decompose();
    } catch (const std::exception& cause) {
        // The decomposition sees just a matrix, so the prim's path is added here.
        throw ConvertError(fmt::format("failed to decompose world transform for {}", prim_path), cause);
    }
    Transform out;
    const auto& r = parts.rotation;
    out.rotation = Eigen::Quaternionf(static_cast<float>(r[0]), static_cast<float>(r[1]), static_cast<float>(r[2]),
                                      static_cast<float>(r[3]))
                       .normalized();
    out.translation = Eigen::Vector3d(parts.translation[0], parts.translation[1], parts.translation[2]).cast<float>();
    out.scale = Eigen::Vector3d(parts.scale[0], parts.scale[1], parts.scale[2]).cast<float>();
    return out;
}

Transform relative_transform(const UsdSceneSource& stage, std::string_view prim_path,
                             const std::optional<std::string>& parent_path) {
    Transform child = world_transform(stage, prim_path);
    if (!parent_path) return child;
    const Transform parent = world_transform(stage, *parent_path);
    // The conjugate equals the inverse because world_transform returns a unit rotation. The
    // parent's scale is left out: under a parent at the origin scaled by 2, a child at x = 2 stays
    // at 2. The child keeps its world scale.
    const Eigen::Quaternionf inverse = parent.rotation.conjugate();
    child.translation = inverse * (child.translation - parent.translation);
    child.rotation = inverse * child.rotation;
    return child;
}

std::optional<std::string> nearest_rigid_ancestor(std::string_view prim_path, const graph::SceneGraph& graph) {
    std::string path(prim_path);
    while (true) {
        // The prim itself is tried first: /r/arm/mesh, then /r/arm, /r and /.
        if (graph.rigid_bodies.contains(path)) return path;
        if (path == "/") return std::nullopt;
        const auto cut = path.rfind('/');
        // Both /a and a path without a slash lead to the root, so the walk ends.
        path = (cut == std::string::npos || cut == 0) ? "/" : path.substr(0, cut);
    }
}

void invalid_mesh_index(std::string_view mesh_path) { fail("negative faceVertexIndices value on mesh {}", mesh_path); }

}  // namespace usd2tsd::util
