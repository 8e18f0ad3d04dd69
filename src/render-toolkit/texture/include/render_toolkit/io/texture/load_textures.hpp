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
/// `scene_asset_dir`, "." and ".." folded); procedural, dynamic and
/// placeholder images are built at once and added to it. Textures are walked
/// in name order. Every returned handle is valid immediately. A texture that
/// cannot be built is skipped with a warning naming it. `reads` says how
/// materials read each 2-D texture (a texture it does not name is read as
/// colour); loads of one file are one image per reading (colour space,
/// mips, compression, skybox grid), never the first reading for all.
/// The largest side of a dynamic texture's atlas.
inline constexpr std::uint32_t kMaxAtlasSide = 16384;

/// Linear filtering, repeat in u and v, clamp in w, anisotropy 8.
render_platform::render::SamplerDescriptor file_texture_sampler();

LoadedTextures load_textures(const std::map<std::string, tarquen_scene_descriptor::visual::Texture>& textures,
                             const render_platform::app::AssetServer& asset_server,
                             const render_platform::app::AssetPath& scene_asset_dir, std::uint32_t instance_count,
                             const std::map<std::string, TextureReads>& reads = {});

}  // namespace render_toolkit::io::texture
