/*
 * Converts USD materials into scene-descriptor materials and textures stored in the graph's
 * assets. build_materials works in two passes: the first assigns keys and collects remote texture
 * URLs, which are then fetched together, and the second settles each shader's texture and colour.
 * What the shader itself authors comes first, and its MDL module fills in what is absent.
 * Materials that use the same shader path share one output material.
 */
#include "usd2tsd/material.hpp"

#include "usd2tsd/error.hpp"
#include "usd2tsd/mdl.hpp"
#include "usd2tsd/remote.hpp"
#include "vorrik_utils/path.hpp"

#include <tarquen_scene_descriptor/visual/file_texture.hpp>
#include <vorrik_log/log.hpp>

#include <algorithm>
#include <cmath>
#include <set>

namespace usd2tsd::material {

namespace fs = std::filesystem;
namespace tsd = tarquen_scene_descriptor;
namespace tus = tarquen_usd_scene;

namespace {

// The name becomes the key in the graph's texture map; the path is the file to load. For USD
// textures the name is the path as authored, not the resolved one.
struct TextureFile {
    std::string name;
    fs::path path;
};

/// Each component clamped to [0, 1]; none when one is not a number, so
/// that the next colour source applies.
template <class T>
std::optional<std::array<float, 3>> clamped(const std::array<T, 3>& rgb) {
    std::array<float, 3> out{};
    for (int i = 0; i < 3; ++i) {
        const auto value = static_cast<float>(rgb[i]);
        // Must come before the clamp, which would pass NaN through. Infinities do clamp, and {1.5,
        // -0.2, 0.5} becomes {1, 0, 0.5}.
        if (std::isnan(value)) return std::nullopt;
        out[i] = std::clamp(value, 0.0f, 1.0f);
    }
    return out;
}

// An authored texture rules out the MDL one even when its file can't be found: the result is then
// no texture, not the module's.
std::optional<TextureFile> texture_file(const tus::UsdShader& shader, const std::optional<mdl::MdlMaterial>& mdl,
                                        const std::map<std::string, std::optional<fs::path>>& prefetched) {
    if (!shader.diffuse_texture) {
        if (mdl)
            if (const auto* path = std::get_if<fs::path>(&mdl->diffuse_texture))
                return TextureFile{vorrik_utils::path::display(*path), *path};
        return std::nullopt;
    }
    const tus::UsdAssetPath& asset = *shader.diffuse_texture;
    if (remote::is_remote_url(asset.authored_path)) {
        const auto found = prefetched.find(asset.authored_path);
        // A prefetched entry counts even when it is empty, so that URL is not resolved a second
        // time. Only URLs absent from the map are resolved here.
        const std::optional<fs::path> path =
            found != prefetched.end() ? found->second : remote::resolve_asset_path(asset.authored_path);
        if (!path) return std::nullopt;
        return TextureFile{asset.authored_path, *path};
    }
    const fs::path local = asset.resolved_path ? fs::path(*asset.resolved_path) : fs::path(asset.identifier);
    std::error_code missing;
    // The error_code overload doesn't throw, so a path that can't be examined counts as missing
    // and costs a warning. A file that exists but can't be canonicalised throws below instead.
    if (local.empty() || !fs::exists(local, missing)) {
        vorrik_log::warn("usd2tsd::material", "Missing local USD texture asset {}", asset.authored_path);
        return std::nullopt;
    }
    try {
        return TextureFile{asset.authored_path, fs::canonical(local)};
    } catch (const fs::filesystem_error& cause) {
        throw ConvertError(fmt::format("failed to canonicalize USD texture asset {}", asset.authored_path), cause);
    }
}

}  // namespace

// The same name goes into the pair and into the texture, so a material's texture_name matches the
// map key.
std::pair<std::string, tsd::visual::Texture> build_file_texture(const std::string& name, const fs::path& path) {
    return {name, tsd::visual::file_texture(name, path, false)};
}

void build_materials(std::vector<tus::UsdMaterial> materials, graph::SceneGraph& graph) {
    // Path order makes the outcome independent of the order of the input, except among equal
    // paths, which keep theirs.
    std::stable_sort(materials.begin(), materials.end(), [](const auto& a, const auto& b) { return a.path < b.path; });
    std::set<std::string> remote_urls;
    std::set<std::string> keys;
    // The pointers refer to elements of `materials`, so that vector must not be sorted, resized or
    // moved from once this is being filled.
    std::vector<std::pair<std::string, const tus::UsdShader*>> work;
    for (const tus::UsdMaterial& material : materials) {
        // Done before the shader test, so a material with physics properties and no usable shader
        // is still registered.
        if (material.physics_material) graph.physics_materials.insert_or_assign(material.path, *material.physics_material);
        const auto& shader = material.surface_shader;
        if (!shader || (!shader->id && !shader->mdl_sub_identifier)) continue;
        std::string key = ".#" + shader->path;
        // Recorded before the duplicate test, so each material sharing a shader gets its key. If
        // /A and /B both use shader /S, both map to ".#/S" and one work item is queued.
        graph.material_keys.insert_or_assign(material.path, key);
        // The first half keeps materials already in the graph before this call; the second drops
        // repeats within it.
        if (graph.assets.materials.contains(key) || !keys.insert(key).second) continue;
        if (shader->diffuse_texture && shader->diffuse_texture->authored_path.size() > 6 &&
            remote::is_remote_url(shader->diffuse_texture->authored_path))
            remote_urls.insert(shader->diffuse_texture->authored_path);
        work.emplace_back(std::move(key), &*shader);
    }
    const auto prefetched = remote::prefetch_assets(std::move(remote_urls));
    for (const auto& [key, shader] : work) {
        const std::optional<mdl::MdlMaterial> mdl = mdl::material_for_shader(*shader);
        tsd::visual::Material out;
        out.name = key;
        if (const auto file = texture_file(*shader, mdl, prefetched)) {
            auto [name, texture] = build_file_texture(file->name, file->path);
            graph.assets.textures.insert_or_assign(name, std::move(texture));
            out.texture_name = name;
        }
        std::optional<std::array<float, 3>> rgb;
        // A shader colour containing NaN yields none and falls through to the MDL colour, then to
        // mid grey. The colour is set whether or not a texture was found.
        if (shader->diffuse_color) rgb = clamped(*shader->diffuse_color);
        if (!rgb && mdl && mdl->diffuse_color) rgb = clamped(*mdl->diffuse_color);
        const std::array<float, 3> colour = rgb.value_or(std::array<float, 3>{0.5f, 0.5f, 0.5f});
        out.color = tsd::visual::Color{{colour[0], colour[1], colour[2], 1.0f}};
        graph.assets.materials.insert_or_assign(key, std::move(out));
    }
}

}  // namespace usd2tsd::material
