#pragma once

// Turns the textures of a scene's asset catalog into image assets.

#include <render_toolkit/io/texture/loaded_textures.hpp>

#include <render_platform/app/asset_path.hpp>
#include <render_platform/app/asset_server.hpp>
#include <tarquen_scene_descriptor/visual/texture.hpp>

#include <cstdint>
#include <map>
#include <string>

namespace render_toolkit::io::texture {

/// File textures are requested from `asset_server` (paths resolved against
/// `scene_asset_dir`); the others are built at once. Every returned handle is
/// valid immediately.
LoadedTextures load_textures(const std::map<std::string, tarquen_scene_descriptor::visual::Texture>& textures,
                             const render_platform::app::AssetServer& asset_server,
                             const render_platform::app::AssetPath& scene_asset_dir, std::uint32_t instance_count);

}  // namespace render_toolkit::io::texture
