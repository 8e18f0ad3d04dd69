#pragma once

// The asset catalog of a scene: every reusable asset stored once by name.

#include "tarquen_scene_descriptor/assets/hfield.hpp"
#include "tarquen_scene_descriptor/assets/mesh_asset.hpp"
#include "tarquen_scene_descriptor/record_form.hpp"
#include "tarquen_scene_descriptor/visual/gaussian_splat.hpp"
#include "tarquen_scene_descriptor/visual/material.hpp"
#include "tarquen_scene_descriptor/visual/texture.hpp"
#include "vorrik_utils/error.hpp"
#include "vorrik_utils/fields.hpp"

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tarquen_scene_descriptor::assets {

/// "Mesh with name '{}' already exists in Assets."
class DuplicateMeshError : public vorrik_utils::Error {
public:
    using Error::Error;
};

/// Every key may be missing from a file.
struct AssetSpecs {
    std::map<std::string, MeshAsset> meshes;
    /// A scene's own material under its name; a material from inside a mesh
    /// file under "<file path>#<material name>".
    std::map<std::string, visual::Material> materials;
    std::map<std::string, visual::Texture> textures;
    /// A sky-box texture needs no material.
    std::optional<std::string> skybox;
    std::map<std::string, HFieldSource> hfields;
    std::map<std::string, visual::GaussianCloudSpec> gaussian_clouds;

    /// Throws `DuplicateMeshError` (the catalog unchanged) when the name is
    /// taken.
    void add_mesh(const std::string& name, MeshAsset mesh);
    /// Empty, or the text of the first failed check: in-memory meshes,
    /// Gaussian-cloud sources, then in-memory height fields.
    std::optional<std::string> validate() const;
    /// The file paths held, for rewriting in place: path-sourced meshes,
    /// file textures, path-sourced height fields, Gaussian clouds.
    std::vector<std::filesystem::path*> iter_path_mut();
    /// Path-sourced meshes, then path-sourced height fields.
    std::vector<std::filesystem::path> get_to_load_paths() const;
};
VORRIK_FIELDS(AssetSpecs, meshes, materials, textures, skybox, hfields, gaussian_clouds)
constexpr RecordForm tsd_record_form(const AssetSpecs*) { return {.name = "AssetSpecs", .all_defaulted = true}; }

}  // namespace tarquen_scene_descriptor::assets
