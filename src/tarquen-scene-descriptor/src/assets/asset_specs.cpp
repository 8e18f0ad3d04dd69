/*
 * Adds meshes to the asset catalog under unique names, checks the assets that carry data or
 * settings of their own, and gathers the file paths the catalog refers to. Validation stops at the
 * first failure and returns its message; an empty optional means that no check failed.
 */
#include "tarquen_scene_descriptor/assets/asset_specs.hpp"

#include <fmt/format.h>

namespace tarquen_scene_descriptor::assets {

void AssetSpecs::add_mesh(const std::string& name, MeshAsset mesh) {
    // `try_emplace` keeps the mesh already stored under a taken name, so the catalog is unchanged
    // when this throws.
    if (!meshes.try_emplace(name, std::move(mesh)).second) {
        throw DuplicateMeshError(fmt::format("Mesh with name '{}' already exists in Assets.", name));
    }
}

std::optional<std::string> AssetSpecs::validate() const {
    for (const auto& [key, mesh] : meshes) {
        // Only meshes held in memory have data to check here; other sources are skipped.
        if (const auto* buffer = std::get_if<MeshSource::Buffer>(&mesh.source.value)) {
            if (auto failure = buffer->data.validate()) return failure;
        }
    }
    for (const auto& [key, cloud] : gaussian_clouds) {
        if (auto failure = cloud.source.validate()) return failure;
    }
    for (const auto& [key, hfield] : hfields) {
        if (auto failure = hfield.validate(key)) return failure;
    }
    return std::nullopt;
}

// The pointers lead into this catalog's own entries, so writing through one changes the asset.
// They must not be used once the entry is removed or its source switches to another variant.
std::vector<std::filesystem::path*> AssetSpecs::iter_path_mut() {
    std::vector<std::filesystem::path*> paths;
    for (auto& [key, mesh] : meshes) {
        if (auto* file = std::get_if<MeshSource::Path>(&mesh.source.value)) paths.push_back(&file->path);
    }
    for (auto& [key, texture] : textures) {
        if (auto* file = std::get_if<visual::TextureSource::File>(&texture.source.value)) paths.push_back(&file->value);
    }
    for (auto& [key, hfield] : hfields) {
        if (auto* file = std::get_if<HFieldSourceType::Path>(&hfield.source_type.value)) paths.push_back(&file->path);
    }
    for (auto& [key, cloud] : gaussian_clouds) paths.push_back(&cloud.source.path);
    return paths;
}

// Returns copies, and covers meshes and height fields only, whereas `iter_path_mut` also yields
// texture and Gaussian cloud paths.
std::vector<std::filesystem::path> AssetSpecs::get_to_load_paths() const {
    std::vector<std::filesystem::path> paths;
    for (const auto& [key, mesh] : meshes) {
        if (const auto* file = std::get_if<MeshSource::Path>(&mesh.source.value)) paths.push_back(file->path);
    }
    for (const auto& [key, hfield] : hfields) {
        if (const auto* file = std::get_if<HFieldSourceType::Path>(&hfield.source_type.value)) {
            paths.push_back(file->path);
        }
    }
    return paths;
}

}  // namespace tarquen_scene_descriptor::assets
