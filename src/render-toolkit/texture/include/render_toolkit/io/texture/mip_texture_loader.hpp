#pragma once

// The image asset loader for "png", "jpg", "jpeg" and "hdr", in lower or
// upper case (the server matches extensions exactly once a second image
// loader is registered): decodes, then cuts a skybox grid into a cube, or
// compresses to BC3 with a mip chain, or keeps RGBA8 with or without mips,
// under `WrappedImageLoaderSettings`.

#include <render_toolkit/io/texture/settings.hpp>

#include <render_platform/app/app.hpp>
#include <render_platform/app/asset_server.hpp>
#include <render_platform/render/image.hpp>

#include <string>
#include <string_view>
#include <vector>

namespace render_toolkit::io::texture {

class MipTextureLoader final
    : public render_platform::app::AssetLoaderWithSettings<render_platform::render::Image, WrappedImageLoaderSettings> {
public:
    static constexpr std::string_view type_path = kMipTextureLoaderPath;

    std::vector<std::string> extensions() const override {
        return {"png", "jpg", "jpeg", "hdr", "PNG", "JPG", "JPEG", "HDR"};
    }
    WrappedImageLoaderSettings default_settings() const override { return {}; }
    WrappedImageLoaderSettings read_meta(std::string_view text) const override;
    render_platform::render::Image load(render_platform::app::Reader& reader, const WrappedImageLoaderSettings& settings,
                                        render_platform::app::LoadContext& context) const override;
};

/// Registers the loader with the app's asset server (the scene plug-in's job
/// once it exists). Needs the asset plug-in and `Assets<Image>`.
void register_mip_texture_loader(render_platform::app::App& app);

}  // namespace render_toolkit::io::texture
