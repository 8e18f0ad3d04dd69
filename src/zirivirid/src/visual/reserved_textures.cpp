/*
 * Picks the textures with reserved names out of the loaded assets for use as skybox and
 * environment map, giving nullopt when they are not usable.
 */
#include <zirivirid/visual/visual.hpp>

#include <vorrik_log/log.hpp>

namespace zirivirid::visual {

std::optional<ImageHandle> get_skybox_tex(const io::render::SceneRenderAssets& assets) {
    const auto found = assets.textures.find("skybox");
    if (found == assets.textures.end()) return std::nullopt;
    const auto type = assets.texture_types.find("skybox");
    // The name alone is not enough: an image without a recorded type, or with another type, is
    // refused with a warning.
    if (type != assets.texture_types.end() && type->second == render_toolkit::io::texture::TextureType::Skybox) {
        return found->second;
    }
    vorrik_log::warn("zirivirid::visual", "warning: try to assign a non-skybox image to camera skybox rendering");
    return std::nullopt;
}

std::optional<EnvironmentMapSource> get_envmap_tex(const io::render::SceneRenderAssets& assets) {
    const auto diffuse = assets.textures.find("diff_env_map");
    const auto specular = assets.textures.find("spec_env_map");
    // Half a pair counts as no environment map.
    if (diffuse == assets.textures.end() || specular == assets.textures.end()) return std::nullopt;
    return EnvironmentMapSource{diffuse->second, specular->second};
}

}  // namespace zirivirid::visual
