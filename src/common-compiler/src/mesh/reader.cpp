/*
 * Turns the bytes of a mesh file into an InFileMeshSet, and such a set into bundles for rendering.
 * read_buf picks the format from the path's extension and hands the bytes to that format's reader;
 * an STL mesh is wrapped into a set of one entry. Within a set, meshes refer to materials and
 * materials to textures by name, and into_render_meshes resolves those names.
 */
#include "common_compiler/mesh/reader.hpp"

#include "formats.hpp"

#include <vorrik_utils/path.hpp>

#include <fmt/format.h>

namespace common_compiler {

namespace {

enum class Format { Stl, Obj, Dae, Gltf };

// Compares exact spellings, all lower or all upper case: "part.STL" is recognised, "part.Stl"
// gives nullopt.
std::optional<Format> format_of(const std::filesystem::path& path) {
    const std::string extension = path.extension().string();
    if (extension == ".stl" || extension == ".STL") return Format::Stl;
    if (extension == ".obj" || extension == ".OBJ") return Format::Obj;
    if (extension == ".dae" || extension == ".DAE") return Format::Dae;
    if (extension == ".gltf" || extension == ".GLTF" || extension == ".glb" || extension == ".GLB") return Format::Gltf;
    return std::nullopt;
}

}  // namespace

InFileMeshSet InFileMeshSet::from_raw_mesh(assets::MeshData mesh) {
    InFileMeshSet set;
    set.file = mesh.name;
    // Copied before the mesh is moved from, because the name moves away with it.
    std::string name = mesh.name;
    set.meshes.emplace_back(std::move(name), InFileMesh{std::move(mesh), std::nullopt});
    return set;
}

// Scans in stored order, so the first of several equal names wins. The pointer refers into this
// set and must not outlive it; null means no such name.
const InFileMesh* InFileMeshSet::find(const std::string& name) const {
    for (const auto& [key, mesh] : meshes) {
        if (key == name) return &mesh;
    }
    return nullptr;
}

// Moves names and meshes out of the set, so it needs an rvalue. If a lookup throws halfway, the
// set stays partly emptied and should not be used again.
std::vector<std::pair<std::string, RenderMeshBundle>> InFileMeshSet::into_render_meshes() && {
    std::vector<std::pair<std::string, RenderMeshBundle>> out;
    out.reserve(meshes.size());
    for (auto& [name, entry] : meshes) {
        RenderMeshBundle bundle{std::move(entry.mesh), std::nullopt, std::nullopt};
        if (entry.material) {
            const auto material = materials.find(*entry.material);
            if (material == materials.end()) {
                throw LoadError::parse(fmt::format("Material `{}` not found in {}", *entry.material, file));
            }
            // Copied rather than moved, because several meshes may name the same material.
            bundle.material = material->second;
            if (const auto& texture_name = material->second.texture_name) {
                const auto texture = textures.find(*texture_name);
                if (texture == textures.end()) {
                    throw LoadError::parse(fmt::format("Texture `{}` not found in {}", *texture_name, file));
                }
                bundle.texture = texture->second;
            }
        }
        out.emplace_back(std::move(name), std::move(bundle));
    }
    return out;
}

InFileMeshSet VorrikMeshLoader::read_buf(std::span<const std::uint8_t> bytes, std::filesystem::path path) const {
    const std::string file = vorrik_utils::path::display(path);
    const auto format = format_of(path);
    // Moves the path away, so the display text and the format have to be taken before it.
    if (!format) throw LoadError::invalid_extension(std::move(path));
    switch (*format) {
        case Format::Stl:
            return InFileMeshSet::from_raw_mesh(mesh::read_stl(bytes, file));
        case Format::Obj:
            return mesh::read_obj(bytes, file);
        case Format::Dae:
            return mesh::read_dae(bytes, path, file);
        case Format::Gltf:
            return mesh::read_gltf(bytes, path, file);
    }
    return {};
}

}  // namespace common_compiler
