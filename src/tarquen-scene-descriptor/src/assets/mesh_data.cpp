/*
 * Checks that a mesh's optional per-vertex lists and triangle indices fit its vertices, and
 * produces a copy of the mesh moved into another frame. Both leave the mesh itself unchanged, and
 * `transform` does not call `validate`.
 */
#include "tarquen_scene_descriptor/assets/mesh_data.hpp"

#include <fmt/format.h>

#include <string_view>

namespace tarquen_scene_descriptor::assets {
namespace {

template <class List>
std::optional<std::string> check_length(const MeshData& mesh, std::string_view list, const std::optional<List>& values) {
    // An absent list passes; a present one needs exactly one entry per vertex, even when it is
    // empty.
    if (!values || values->size() == mesh.vertices.size()) return std::nullopt;
    return fmt::format("Mesh '{}' has inconsistent {} length: {}, expected {}", mesh.name, list, values->size(),
                       mesh.vertices.size());
}

/// Rotation by the conjugate of `q`, taken as stored.
Eigen::Vector3f rotate_inverse(const Eigen::Quaternionf& q, const Eigen::Vector3f& v) {
    const Eigen::Vector3f u = q.vec();
    // The conjugate has vector part -u, so the usual 2(-u × v) is written as 2(v × u) and the last
    // cross product is subtracted. The result is a pure rotation only if `q` has unit length.
    const Eigen::Vector3f t = 2.0f * v.cross(u);
    return v + q.w() * t - u.cross(t);
}

}  // namespace

std::optional<std::string> MeshData::validate() const {
    if (auto failure = check_length(*this, "texcoord", texcoord)) return failure;
    if (auto failure = check_length(*this, "normal", normal)) return failure;
    if (auto failure = check_length(*this, "tangents", tangents)) return failure;
    if (!triangles) return std::nullopt;
    for (std::size_t i = 0; i < triangles->size(); ++i) {
        for (const std::uint32_t index : (*triangles)[i]) {
            // Indices count from zero: with 4 vertices, 3 is the highest accepted.
            if (index >= vertices.size()) {
                return fmt::format("Mesh '{}' triangle {} refers to vertex {}, but the mesh has {} vertices", name, i,
                                   index, vertices.size());
            }
        }
    }
    return std::nullopt;
}

MeshData MeshData::transform(const MeshTransform& transform) const {
    MeshData moved = *this;
    const auto& [position, rotation, scale] = transform;
    for (Eigen::Vector3f& v : moved.vertices) {
        // The order matters: the offset is removed first, then the rotation is undone, then the
        // scale applied. With position (1, 0, 0), no rotation and scale 2, vertex (3, 0, 0)
        // becomes (4, 0, 0).
        if (position) v -= *position;
        if (rotation) v = rotate_inverse(*rotation, v);
        if (scale) v = v.cwiseProduct(*scale);
    }
    // Normals are directions, so a position alone leaves them as they are.
    if (moved.normal && (rotation || scale)) {
        for (Eigen::Vector3f& n : *moved.normal) {
            if (rotation) n = rotate_inverse(*rotation, n);
            if (scale) n = n.cwiseProduct(*scale);
            // A zero normal (given, or flattened by a zero scale) stays zero
            // rather than turning into NaN.
            const float length = n.norm();
            if (length > 0.0f) n /= length;
        }
    }
    return moved;
}

}  // namespace tarquen_scene_descriptor::assets
