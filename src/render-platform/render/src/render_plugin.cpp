/*
 * Sets up rendering in an app: it registers the asset types and the resources that a scene fills
 * in, obtains a GPU context and adds the one system that draws. The scene resources come before
 * the context, so code that uses them also works where no device can be made. The resources that
 * need a device, and the system itself, follow only once there is a context.
 */
#include <render_platform/render/render_plugin.hpp>

#include "forward_renderer.hpp"

#include <render_platform/render/camera.hpp>
#include <render_platform/render/gizmos.hpp>
#include <render_platform/render/image.hpp>
#include <render_platform/render/light.hpp>
#include <render_platform/render/material.hpp>
#include <render_platform/render/mesh.hpp>
#include <render_platform/render/render_assets.hpp>
#include <render_platform/render/render_device.hpp>
#include <render_platform/render/storage_buffer.hpp>
#include <render_platform/render/target_reads.hpp>
#include <render_platform/render/view_history.hpp>
#include <render_platform/render/view_nodes.hpp>

#include <render_platform/app/app.hpp>
#include <render_platform/app/asset_plugin.hpp>

#include <vorrik_log/log.hpp>

namespace render_platform::render {

void RenderPlugin::build(app::App& app) {
    app::init_asset<Mesh>(app);
    app::init_asset<Image>(app);
    app::init_asset<StandardMaterial>(app);
    app::init_asset<ShaderStorageBuffer>(app);
    app::World& world = app.world();
    world.init_resource<ClearColor>();
    world.init_resource<AmbientLight>();
    world.init_resource<DirectionalLightShadowMap>();
    world.init_resource<PointLightShadowMap>();
    world.init_resource<Gizmos>();
    world.init_resource<ViewNodes>();

    // A context given to the plugin is shared; only without one is a new one created from the
    // options.
    std::shared_ptr<gpu::GpuContext> device = context;
    if (!device) {
        try {
            device = gpu::GpuContext::create(options);
        } catch (const gpu::GpuError& error) {
            vorrik_log::error("render_platform::render", "the render step draws nothing: {}", error.what());
            return;
        }
    }
    world.insert_resource(RenderDevice{device});
    // Only a step that draws empties the reads.
    world.init_resource<TargetReads>();
    world.init_resource<DrawnCameras>();
    world.init_resource<ViewHistories>();
    world.insert_resource(RenderAssets(device));
    world.insert_resource(detail::ForwardRenderer(device));
    app.add_systems(app::Render{}, app::system("render_platform::render::render", [](app::World& world) {
        // The renderer needs the whole world as well as these two resources, so each is scoped out
        // of it in turn.
        world.resource_scope<RenderAssets>([](app::World& world, app::Mut<RenderAssets> assets) {
            world.resource_scope<detail::ForwardRenderer>([&](app::World& world, app::Mut<detail::ForwardRenderer> renderer) {
                // Drawing changes both resources every frame, which is not to count as a change to
                // them.
                renderer.bypass_change_detection().render(world, assets.bypass_change_detection());
            });
        });
    }));
}

}  // namespace render_platform::render
