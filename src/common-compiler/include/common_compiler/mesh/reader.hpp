#pragma once

// Mesh files (STL, OBJ, COLLADA, glTF/GLB) read into named meshes with the
// materials and textures they declare. Texture coordinates have their origin
// at the top left of the image; every mesh read has its triangle list.

#include "common_compiler/error.hpp"
#include "common_compiler/file_source.hpp"

#include <tarquen_scene_descriptor/assets/mesh_data.hpp>
#include <tarquen_scene_descriptor/visual/material.hpp>
#include <tarquen_scene_descriptor/visual/texture.hpp>

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace common_compiler {

namespace assets = tarquen_scene_descriptor::assets;
namespace visual = tarquen_scene_descriptor::visual;

struct InFileMesh {
    assets::MeshData mesh;
    /// Key into the set's `materials`.
    std::optional<std::string> material;
};

struct RenderMeshBundle {
    assets::MeshData mesh;
    std::optional<visual::Material> material;
    std::optional<visual::Texture> texture;
};

struct InFileMeshSet {
    /// Names the source in messages.
    std::string file;
    /// Unique names in file order.
    std::vector<std::pair<std::string, InFileMesh>> meshes;
    std::map<std::string, visual::Material> materials;
    std::map<std::string, visual::Texture> textures;

    /// One mesh under its own name, without material.
    static InFileMeshSet from_raw_mesh(assets::MeshData mesh);
    const InFileMesh* find(const std::string& name) const;
    /// Each mesh with its material and texture resolved; throws `LoadError`.
    std::vector<std::pair<std::string, RenderMeshBundle>> into_render_meshes() &&;
};

class VorrikMeshLoader {
public:
    /// Chooses the format by the extension of `path`; throws `LoadError`.
    InFileMeshSet read_buf(std::span<const std::uint8_t> bytes, std::filesystem::path path) const;
};

/// ASCII or binary STL, unshared: three vertices per face, named "0".
assets::MeshData read_stl_buf(std::span<const std::uint8_t> bytes);
/// `read_stl_buf` of the file's bytes; a file without triangles is refused
/// naming it.
assets::MeshData read_stl_file(const std::filesystem::path& path);

/// One model of the OBJ reader, re-indexed to one index per vertex.
struct ObjModel {
    std::string name;
    std::vector<float> positions;
    std::vector<float> normals;
    std::vector<float> texcoords;
    std::vector<std::uint32_t> indices;
};

/// Flips v to the top-left origin.
assets::MeshData obj_model_to_mesh(ObjModel model, std::string name);

/// A name not yet in `used` that avoids every explicit name: the candidate
/// itself, or "{kind}_{index}", suffixed "_{k}" (k from `index`) when taken.
std::string unique_in_file_path(const std::string& candidate, std::string_view kind, std::size_t index,
                                std::set<std::string>& used, const std::set<std::string>& explicit_names);

}  // namespace common_compiler
