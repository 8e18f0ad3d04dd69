/*
 * Wires batch rendering into the app. One plugin sets up the linearisation pass on the render
 * device; the other adds it together with the resources, the observers and the systems that track
 * and build the batch. Control events do not act at once: each observer queues a command that
 * later runs with the whole world at hand. The per-frame path goes from recording new entities and
 * building the batch in Update, through transform syncing in PostUpdate, to linearisation after
 * the resolve pass.
 */
#include <batch_render/event.hpp>
#include <batch_render/linearization.hpp>
#include <batch_render/plugin.hpp>
#include <batch_render/systems.hpp>
#include <batch_render/types.hpp>

#include "embedded_shaders.hpp"
#include "linearization_pass.hpp"

#include <render_platform/render/render_device.hpp>

#include <render_platform/app/app.hpp>
#include <render_platform/app/main_schedule.hpp>
#include <render_platform/app/observer.hpp>

#include <vorrik_log/log.hpp>

#include <string>

namespace batch_render {
namespace app = render_platform::app;
namespace rr = render_platform::render;

// The two resources are created before the device test, so they exist even when no pass is
// installed.
void LinearComputePlugin::build(app::App& app) {
    app::World& world = app.world();
    world.init_resource<linearization::CpuReadBack>();
    world.init_resource<detail::LinearizationState>();
    const auto* device = world.get_resource<rr::RenderDevice>();
    if (device == nullptr) {
        vorrik_log::error("batch_render", "the batch outputs are not linearised: the render step has no device");
        return;
    }
    auto& library = device->context->shaders().library();
    // The shader files go in before the pipeline object is made, because its constructor queues
    // pipelines that name one of them.
    rr::add_shader_files(library, detail::embedded_shaders());
    world.insert_resource(detail::LinearizationPipeline(*device->context));
    // The chain makes both preparation steps finish before the dispatch reads their targets. The
    // set label on the last step lets other systems, such as the host read-back, order themselves
    // after the finished buffers.
    app.add_systems(basic_render::Batch3d{},
                    app::chain(app::system("batch_render::linearization::prepare_io_bind_group", detail::prepare_io_bind_group),
                               app::system("batch_render::linearization::prepare_read_back_io_bind_group",
                                           detail::prepare_read_back_io_bind_group),
                               app::system("batch_render::linearization::linearization_compute", detail::linearization_compute)
                                   .in_set(linearization::LINEARIZATION_LABEL))
                        .after("basic_render::resolve::post_resolve_pass"));
}

void BatchRenderPlugin::build(app::App& app) {
    app.add_plugins(LinearComputePlugin());
    app.add_plugins(core);
    app.add_observer(app::observer("batch_render::shut_down_batch_render", [](app::Trigger<event::ShutDownBatchRenderEvent>, app::Commands commands) {
        commands.queue_fn("batch_render::shut_down_batch_render", [](app::World& world) { shut_down_batch_render(world); });
    }));
    app.add_observer(app::observer("batch_render::remove_one_world", [](app::Trigger<event::RemoveOneWorldEvent> trigger, app::Commands commands) {
        // The index is copied out because the command runs after the trigger is gone. It refers to
        // the numbering at that later moment: after world 1 is removed, the former world 2 answers
        // to 1.
        const std::size_t index = trigger.event().world_index;
        commands.queue_fn("batch_render::remove_one_world", [index](app::World& world) { remove_one_world(world, index); });
    }));
    app.add_observer(app::observer("batch_render::export_images", [](app::Trigger<event::CaptureImagesEvent> trigger, app::Commands commands) {
        commands.queue_fn("batch_render::export_images",
                          [directory = trigger.event().directory](app::World& world) { export_images(world, directory); });
    }));
    app::World& world = app.world();
    world.init_resource<types::BatchedWorld>();
    world.init_resource<types::BatchWorldInfo>();
    world.init_resource<types::BatchRenderOutputs>();
    world.init_resource<types::BatchRenderSetting>();
    // After propagation, so a frame draws the poses written in its own update.
    app.add_systems(app::PostUpdate{}, app::system("batch_render::sync_transforms", sync_transforms)
                                           .after("render_platform::app::propagate_transforms"));
    // Chained so that entities added since the last run are in the tables before the build step
    // looks at them.
    app.add_systems(app::Update{}, app::chain(app::system("batch_render::on_batch_entity_added", on_batch_entity_added),
                                              app::system("batch_render::build_batch_world", build_batch_world)));
}

}  // namespace batch_render
