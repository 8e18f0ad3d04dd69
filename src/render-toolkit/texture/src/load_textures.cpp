#include <render_toolkit/io/texture/load_textures.hpp>

namespace render_toolkit::io::texture {

LoadedTextures load_textures(const std::map<std::string, tarquen_scene_descriptor::visual::Texture>& /*textures*/,
                             const render_platform::app::AssetServer& /*asset_server*/,
                             const render_platform::app::AssetPath& /*scene_asset_dir*/, std::uint32_t /*instance_count*/) {
    return {};
}

}  // namespace render_toolkit::io::texture
