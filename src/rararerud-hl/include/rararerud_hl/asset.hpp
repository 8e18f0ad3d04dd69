#pragma once

// Loaded assets: what an asset loader hands to the compiler, and the mesh
// set the compiled model keeps.

#include "rararerud_hl/type_names.hpp"

#include <rararerud_core/model/hfield.hpp>
#include <rararerud_mesh_cooking/pipeline/source.hpp>
#include <tarquen_scene_descriptor/assets/mesh_asset.hpp>
#include <tarquen_scene_descriptor/visual/material.hpp>
#include <tarquen_scene_descriptor/visual/texture.hpp>
#include <vorrik_utils/asset.hpp>

#include <Eigen/Core>
#include <Eigen/Geometry>

#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace rararerud_hl::asset {

namespace assets = tarquen_scene_descriptor::assets;
namespace visual = tarquen_scene_descriptor::visual;
using rararerud_mesh_cooking::toolkit::CanonicalMesh;

/// One mesh file (or in-memory mesh) as the scene uses it.
struct LoadedMeshSource {
    assets::AssetPath path;
    /// The mesh asset that loads it.
    std::string asset_name;
    /// The in-file meshes the asset asks for; empty: all of them.
    std::set<std::string> using_meshes;
    assets::MeshTransform transform;
    assets::MeshCollisionCookPolicy collision_cooking = assets::MeshCollisionCookPolicy::Default;
};

/// One mesh of a source file with the material and texture it declares.
struct InFileMeshMaterial {
    std::string name;
    assets::MeshData mesh;
    std::optional<visual::Material> material;
    std::optional<visual::Texture> texture;
};

/// The assets loaded from a scene's catalogue.
struct AssetLoadOutput {
    /// In load order.
    std::vector<LoadedMeshSource> mesh_sources;
    vorrik_utils::asset::AssetSet<rararerud_core::model::hfield::HField> hfields;
    /// The meshes of every source path, in file order.
    std::vector<std::pair<assets::AssetPath, std::vector<InFileMeshMaterial>>> in_file_meshes;
    std::map<std::string, visual::Material> materials;
    std::map<std::string, visual::Texture> textures;
};

/// The loaded meshes of a model by mesh asset name (a model component).
struct MeshModelSet {
    static constexpr std::string_view kTypeName = type_names::kMeshModelSet;

    /// The cleaned meshes, each with its local box, and per mesh asset the
    /// indices of its meshes with the asset's transform.
    rararerud_mesh_cooking::pipeline::source::CanonicalMeshSet meshes;
    std::unordered_map<std::string, visual::Material> materials;
    std::unordered_map<std::string, visual::Texture> textures;
    /// Per canonical mesh index, the key in `materials` of the material its
    /// file declares, or none.
    std::map<std::size_t, std::optional<std::string>> mesh_materials;

    /// The entry of a mesh asset, or null when the set has none of that name.
    const rararerud_mesh_cooking::pipeline::source::MeshSourceInfo* find_source(std::string_view name) const;
};

/// One mesh asset of a set with the set's materials.
class MeshSourceRef {
public:
    MeshSourceRef(const MeshModelSet& set, const rararerud_mesh_cooking::pipeline::source::MeshSourceInfo& source)
        : set_(&set), source_(&source) {}

    const rararerud_mesh_cooking::pipeline::source::MeshSourceInfo& source() const noexcept { return *source_; }

    /// The source's meshes in order, each with the named material (none when
    /// no name is given); a name the set does not define is a broken
    /// invariant ("material {} is referenced but not defined").
    std::vector<std::pair<const CanonicalMesh*, const visual::Material*>> iter_material_meshes(
        const std::optional<std::string>& material) const;

    /// The canonical indices of the source's meshes bound to `material` in
    /// `MeshModelSet::mesh_materials`, in order; all of them when no name is
    /// given. A `vorrik_utils::Error` ("material {} is referenced but not
    /// defined") when the set does not define the name.
    std::vector<std::size_t> iter_material_mesh_indices(const std::optional<std::string>& material) const;

private:
    const MeshModelSet* set_;
    const rararerud_mesh_cooking::pipeline::source::MeshSourceInfo* source_;
};

/// The mesh asset `name` of `set`; throws `MeshSourceNotLoaded` ("mesh asset
/// {} not loaded", the name quoted) when absent.
MeshSourceRef mesh_source(const MeshModelSet& set, std::string_view name);

class MeshSourceNotLoaded : public vorrik_utils::Error {
public:
    using vorrik_utils::Error::Error;
};

/// Where a mesh's own (scaled) frame lies in its geometry's: a mesh point x
/// is at `rotation` · x + `translation`. The source transform names the mesh
/// point at the geometry's origin (`position`) and the mesh axes' turn
/// (`rotation`), so this is its inverse.
struct MeshFrame {
    Eigen::Quaternionf rotation = Eigen::Quaternionf::Identity();
    Eigen::Vector3f translation = Eigen::Vector3f::Zero();
};
MeshFrame mesh_frame_in_geometry(const assets::MeshTransform& transform);

}  // namespace rararerud_hl::asset
