#pragma once

// The image asset loader for "ktx2": prebaked environment cube maps of
// R8G8B8A8_UNORM, R16G16B16A16_SFLOAT or R32G32B32A32_SFLOAT texels with their
// levels, faces +X, -X, +Y, -Y, +Z, -Z. Anything else is refused naming the file.

#include <render_platform/app/app.hpp>
#include <render_platform/app/asset_server.hpp>
#include <render_platform/render/image.hpp>

#include <string>
#include <vector>

namespace render_toolkit::io::texture {

class Ktx2ImageLoader final : public render_platform::app::AssetLoader<render_platform::render::Image> {
public:
    std::vector<std::string> extensions() const override { return {"ktx2", "KTX2"}; }
    render_platform::render::Image load(render_platform::app::Reader& reader, render_platform::app::LoadContext& context) const override;
};

/// Registers the loader with the app's asset server. Needs the asset plug-in and `Assets<Image>`.
void register_ktx2_image_loader(render_platform::app::App& app);

}  // namespace render_toolkit::io::texture
