/*
 * Adds the embedded shaders to the device's library and appends the point cloud draw to the list
 * of view draws.
 */
#include <point_render/plugin.hpp>

#include "embedded_shaders.hpp"
#include "point_cloud_draw.hpp"

#include <render_platform/render/render_device.hpp>

#include <render_platform/app/app.hpp>

#include <string>

namespace point_render {

void PointCloudRenderPlugin::build(render_platform::app::App& app) {
    namespace rr = render_platform::render;
    auto& world = app.world();
    // Without a device the render step has logged why nothing is drawn.
    const auto* device = world.get_resource<rr::RenderDevice>();
    if (device == nullptr) return;
    auto& library = device->context->shaders().library();
    rr::add_shader_files(library, detail::embedded_shaders());
    // The draw takes shared ownership of the context, which therefore lives at least as long as
    // the buffers and layouts made from it.
    world.init_resource<rr::ViewDraws>().draws.push_back(std::make_shared<detail::PointCloudDraw>(device->context));
}

}  // namespace point_render
