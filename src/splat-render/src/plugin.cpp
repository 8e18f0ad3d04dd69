/*
 * Connects splat clouds to the app: the asset type and its file loader first, then the shaders and
 * draws for a render device. The device is looked up once, while the plugin is built, so it must
 * be in the world by then for any draw to be added.
 */
#include <splat_render/plugin.hpp>

#include <splat_render/cloud_files.hpp>

#include "embedded_shaders.hpp"
#include "splat_draw.hpp"
#include "splat_tile_draw.hpp"

#include <basic_render/tile_draws.hpp>

#include <render_platform/render/render_device.hpp>

#include <render_platform/app/app.hpp>
#include <render_platform/app/asset_plugin.hpp>

namespace splat_render {

namespace rp = render_platform::app;

PlanarGaussian3d PlanarGaussian3dLoader::load(rp::Reader& reader, rp::LoadContext& context) const {
    const auto bytes = reader.read_to_end();
    // The path both selects the decoder, by its extension, and names the file in errors.
    return decode_cloud(std::as_bytes(std::span(bytes)), context.path().to_string());
}

void SplatRenderPlugin::build(rp::App& app) {
    namespace rr = render_platform::render;
    rp::init_asset<PlanarGaussian3d>(app);
    auto& world = app.world();
    if (world.contains_resource<rp::AssetServer>()) rp::register_asset_loader(app, PlanarGaussian3dLoader());
    // Without a device the render step has logged why nothing is drawn.
    const auto* device = world.get_resource<rr::RenderDevice>();
    // The asset type registered above stays usable without a device.
    if (device == nullptr) return;
    rr::add_shader_files(device->context->shaders().library(), detail::embedded_shaders());
    world.init_resource<rr::ViewDraws>().draws.push_back(std::make_shared<detail::SplatDraw>(device->context));
    // Every device of the batch road draws its tiles' splats with its own draw.
    world.init_resource<basic_render::TileDraws>().makers.push_back([](const std::shared_ptr<render_platform::gpu::GpuContext>& context) {
        // This context need not be the one above, so its own library gets the shaders before the
        // draw is made.
        rr::add_shader_files(context->shaders().library(), detail::embedded_shaders());
        return std::make_unique<detail::SplatTileDraw>(context);
    });
}

}  // namespace splat_render
