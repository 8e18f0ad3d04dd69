#pragma once

// A triangle mesh held in memory, and the transform from mesh space to the
// space of the geometries that use it.

#include "tarquen_scene_descriptor/record_form.hpp"
#include "vorrik_utils/fields.hpp"

#include <Eigen/Core>
#include <Eigen/Geometry>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tarquen_scene_descriptor::assets {

/// Three vertex indices.
using Triangle = std::array<std::uint32_t, 3>;

/// Each part is applied only when set: subtract `position`, rotate by the
/// inverse of `rotation` (used as stored), then scale per axis.
struct MeshTransform {
    std::optional<Eigen::Vector3f> position;
    std::optional<Eigen::Quaternionf> rotation;
    std::optional<Eigen::Vector3f> scale;
};
VORRIK_FIELDS(MeshTransform, position, rotation, scale)
constexpr RecordForm tsd_record_form(const MeshTransform*) { return {.name = "MeshTransform"}; }

/// Every attribute list, when present, holds one entry per vertex; hard
/// edges are split vertices. Every key is required in files, the absent
/// lists written as null.
struct MeshData {
    std::vector<Eigen::Vector3f> vertices;
    /// Absent or empty: a point cloud without topology.
    std::optional<std::vector<Triangle>> triangles;
    std::optional<std::vector<Eigen::Vector2f>> texcoord;
    std::optional<std::vector<Eigen::Vector3f>> normal;
    std::optional<std::vector<Eigen::Vector4f>> tangents;
    /// Geometries name an in-memory mesh by it.
    std::string name;

    /// Empty, or the text of the first failed check: attribute list lengths,
    /// then triangle indices against the vertex count.
    std::optional<std::string> validate() const;

    /// A copy taken to geometry space. Normals follow the rotation and are
    /// multiplied (not divided) by the scale, then normalised; a normal of
    /// zero length stays zero. Winding and tangents are kept as they are.
    MeshData transform(const MeshTransform& transform) const;
};
VORRIK_FIELDS(MeshData, vertices, triangles, texcoord, normal, tangents, name)
constexpr RecordForm tsd_record_form(const MeshData*) {
    return {.name = "MeshData", .all_required = true, .packed_arrays = true};
}

}  // namespace tarquen_scene_descriptor::assets
