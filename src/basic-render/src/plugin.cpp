/*
 * Wires the override pass into the app: it creates the shared caches, adds a schedule that runs
 * after the render step, and registers the systems that choose render graphs and draw. The GPU
 * objects come last because they need the render device. Without a device the systems stay
 * registered, but the two drawing ones find their resources missing and return at once.
 */
#include <basic_render/plugin.hpp>

#include "batch_renderer.hpp"

#include <basic_render/multi_view/types.hpp>
#include <basic_render/overrides/specialization.hpp>
#include <basic_render/resolve.hpp>
#include <basic_render/systems.hpp>
#include <basic_render/world_major.hpp>

#include <render_platform/render/render_assets.hpp>
#include <render_platform/render/render_device.hpp>

#include <render_platform/app/app.hpp>
#include <render_platform/app/main_schedule.hpp>

#include <vorrik_log/log.hpp>

#include <algorithm>
#include <thread>

namespace basic_render {
namespace app = render_platform::app;
namespace rr = render_platform::render;

void OverrideCorePlugin::build(app::App& app) {
    app::World& world = app.world();
    world.init_resource<overrides::ViewOverrideCache>();
    world.init_resource<overrides::SpecializedOverridePipelineCache>();
    world.init_resource<multi_view::types::BatchSceneCount>();
    world.init_resource<world_major::WorldMajorWrites>();
    // Placed after `Render` so that the resolve pass writes over what the ordinary render left in
    // a view target, not the reverse.
    world.resource_mut<app::MainScheduleOrder>()->insert_after(app::Render{}, Batch3d{});
    // The graph choices are made in `PostUpdate`, ahead of the render step that reads them.
    app.add_systems(app::PostUpdate{},
                    app::system("basic_render::multi_view::configure_batch_camera_render_graph", multi_view::configure_batch_camera_render_graph));
    app.add_systems(app::PostUpdate{},
                    app::system("basic_render::resolve::configure_resolved_camera_render_graph", resolve::configure_resolved_camera_render_graph));
    // The chain fixes the order: extraction supplies the tiles' matrices, the check drops outdated
    // pipelines, the override pass draws its products, and the resolve copies those products to
    // the view targets.
    app.add_systems(Batch3d{}, app::chain(app::system("basic_render::multi_view::extract_cameras", multi_view::extract_cameras),
                                          app::system("basic_render::overrides::check_views_need_specialization",
                                                      overrides::check_views_need_specialization),
                                          app::system("basic_render::overrides::override_pass", overrides::override_pass),
                                          app::system("basic_render::resolve::post_resolve_pass", resolve::post_resolve_pass)));
    const auto* device = world.get_resource<rr::RenderDevice>();
    if (device == nullptr) {
        vorrik_log::error("basic_render", "the override pass draws nothing: the render step has no device");
        return;
    }
    // `hardware_concurrency` may return 0 when the number is unknown, which the clamp turns into
    // 1; 64 threads give 16 shards. A configured `shard_count` is taken unclamped.
    const std::uint32_t shards = shard_count != 0 ? shard_count : std::clamp(std::thread::hardware_concurrency(), 1u, 16u);
    world.insert_resource(detail::BatchRenderer(device->context, shards, shard_options));
    // The pipeline keeps a pointer to this context, so the context has to outlive the resource.
    world.insert_resource(resolve::PostResolvePassPipeline(*device->context));
}

}  // namespace basic_render
