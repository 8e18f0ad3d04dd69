#pragma once

// What loading a scene's textures hands back: image handles by name, the
// dynamic textures the host writes at run time, and the HDR panorama waiting
// for the environment prefilter.

#include <render_platform/app/handle.hpp>
#include <render_platform/render/image.hpp>
#include <tarquen_scene_descriptor/visual/texture.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>

namespace render_toolkit::io::texture {

using TextureType = tarquen_scene_descriptor::visual::TextureType;
using ImageHandle = render_platform::app::Handle<render_platform::render::Image>;

/// One dynamic texture: its image and how instances share it.
struct DynamicTextureEntry {
    ImageHandle image;
    std::uint32_t tile_width = 0;
    std::uint32_t tile_height = 0;
    /// 1 when shared.
    std::uint32_t atlas_columns = 1;
    std::uint32_t atlas_rows = 1;
    std::uint32_t instance_count = 1;
    bool srgb_encoded = false;
    bool uses_atlas = false;
    /// 3 or 4 as the scene says; the image itself always has four channels.
    std::uint8_t channel_count = 4;
};

/// A resource: the latest loaded scene's dynamic textures by name.
struct DynamicTextureMap {
    std::map<std::string, DynamicTextureEntry> map;
};

/// The HDR source and the two cubes the environment prefilter fills.
struct PendingEnvEntry {
    ImageHandle source;
    ImageHandle diffuse;
    ImageHandle specular;
};

/// How the scene's materials read a 2-D texture: as colour (base colour,
/// emission), or as data (normal, occlusion-roughness-metallic and detail
/// normal maps), whose values are read linearly whatever the texture's colour
/// space says.
struct TextureReads {
    bool colour = false;
    bool data = false;
};

struct LoadedTextures {
    /// Texture name (or "skybox", "diff_env_map", "spec_env_map") to the
    /// image and the type of the texture that produced it. A file texture
    /// read only as data is read linearly here.
    std::map<std::string, std::pair<ImageHandle, TextureType>> images;
    /// Name to the linear reading of each 2-D file texture read as data; the
    /// image of `images` itself when that one is read linearly too.
    std::map<std::string, ImageHandle> data_images;
    std::map<std::string, DynamicTextureEntry> dynamic_textures;
    std::optional<PendingEnvEntry> pending_env;
};

}  // namespace render_toolkit::io::texture
