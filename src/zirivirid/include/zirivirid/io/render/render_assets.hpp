#pragma once

// What the renderer draws of a compiled model: one mesh-bundle entry per
// apparent geometry, with the meshes, materials and images registered with
// the asset server, made once per scene spawn.

#include <render_toolkit/io/texture/loaded_textures.hpp>
#include <render_toolkit/scene/dynamic_texture_material_index.hpp>
#include <render_toolkit/scene/mesh_bundle.hpp>

#include <rararerud_core/model/model.hpp>
#include <render_platform/app/asset_id.hpp>
#include <render_platform/app/asset_path.hpp>
#include <render_platform/app/asset_server.hpp>
#include <render_platform/render/mesh.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace zirivirid::io::render {

struct SceneRenderAssets {
    /// One entry per apparent geometry, in geometry order.
    std::vector<render_toolkit::scene::MeshBundles> bundles;
    /// Texture name to image, as the texture loader made them.
    std::map<std::string, render_toolkit::io::texture::ImageHandle> textures;
    /// Texture name to the linear reading of a file texture that the
    /// materials read as data (normal and packed maps).
    std::map<std::string, render_toolkit::io::texture::ImageHandle> data_textures;
    /// What each of `textures` was loaded as ("skybox" counts only as a skybox).
    std::map<std::string, render_toolkit::io::texture::TextureType> texture_types;
    render_toolkit::io::texture::DynamicTextureMap dynamic_textures;
    /// Every material asset made for a named material (plain, colour, scaled
    /// and per-world variants); the default and colour-only ones have none.
    std::unordered_map<render_platform::app::UntypedAssetId, std::string, render_platform::app::AssetIdHash>
        material_names;
    /// Every mesh made of a canonical mesh, named by its index in decimal.
    std::unordered_map<render_platform::app::AssetId<render_platform::render::Mesh>, std::string,
                       render_platform::app::AssetIdHash>
        mesh_names;
    render_toolkit::scene::DynamicTextureMaterialIndex dynamic_texture_material_index;
    std::optional<render_toolkit::io::texture::PendingEnvEntry> pending_env;
};

/// Registers the model's render meshes and materials with `asset_server`;
/// scene textures are resolved against `base_path`. `simplify` reduces every
/// canonical mesh first (spread over the worker pool); `instance_count` is
/// the number of worlds that show the scene. A broken invariant of the model
/// is a `RenderAssetsError` with its message.
SceneRenderAssets create_render_assets(const rararerud_core::model::Model& model,
                                       const render_platform::app::AssetServer& asset_server, bool simplify,
                                       const render_platform::app::AssetPath& base_path, std::uint32_t instance_count);

}  // namespace zirivirid::io::render
