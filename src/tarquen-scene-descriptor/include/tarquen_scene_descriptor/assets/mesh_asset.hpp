#pragma once

// Mesh assets of the catalog: where a mesh comes from, how it maps to
// geometry space and how its collision shape is cooked by default.

#include "tarquen_scene_descriptor/assets/mesh_data.hpp"
#include "tarquen_scene_descriptor/record_form.hpp"
#include "vorrik_utils/fields.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <variant>

namespace tarquen_scene_descriptor::assets {

struct MeshSource {
    /// A mesh file; an empty `using_meshes` takes every mesh inside it.
    struct Path {
        std::filesystem::path path;
        std::set<std::string> using_meshes;
    };
    /// A mesh held in memory, registered under `data.name`.
    struct Buffer {
        MeshData data;
    };

    std::variant<Path, Buffer> value{Buffer{}};
};
constexpr EnumForm<2> tsd_enum_form(const MeshSource*) { return {"MeshSource", {"Path", "Buffer"}}; }
VORRIK_FIELDS(MeshSource::Path, path, using_meshes)
constexpr RecordForm tsd_record_form(const MeshSource::Path*) {
    return {.name = "MeshSource::Path", .variant = true, .defaulted = {"using_meshes"}};
}
VORRIK_FIELDS(MeshSource::Buffer, data)
constexpr RecordForm tsd_record_form(const MeshSource::Buffer*) {
    return {.name = "MeshSource::Buffer", .variant = true};
}

/// The cooking a geometry gets unless it chooses its own; an `Sdf` shape
/// always cooks a signed-distance field.
enum class MeshCollisionCookPolicy : std::uint8_t { Default, ConvexDecomposition, Sdf };
constexpr EnumForm<3> tsd_enum_form(const MeshCollisionCookPolicy*) {
    return {"MeshCollisionCookPolicy", {"Default", "ConvexDecomposition", "Sdf"}};
}

struct MeshAsset {
    MeshSource source;
    MeshTransform transform;
    MeshCollisionCookPolicy collision_cooking = MeshCollisionCookPolicy::Default;
};
VORRIK_FIELDS(MeshAsset, source, transform, collision_cooking)
constexpr RecordForm tsd_record_form(const MeshAsset*) {
    return {.name = "MeshAsset", .defaulted = {"transform", "collision_cooking"}};
}

/// The identity of a loaded mesh source, and of one mesh inside it.
struct AssetPath {
    /// A file, or the name of an in-memory source.
    struct Memory {
        std::string name;
        friend bool operator==(const Memory&, const Memory&) = default;
    };
    std::variant<std::filesystem::path, Memory> location;
    std::optional<std::string> in_file_path;

    /// "meshes/arm.obj#link1", "memory:cube#cube".
    std::string display() const;
    AssetPath with_in_file_path(std::string in_file) const;

    friend bool operator==(const AssetPath&, const AssetPath&) = default;
};

}  // namespace tarquen_scene_descriptor::assets
