/*
 * Wires batch rendering, camera mode switching and buffer export into an application in two
 * phases. The build phase adds plug-ins and observers, so that a batch world event of kind 0 turns
 * the current outputs into export requests and queues the command that builds the exported
 * buffers. The finish phase opens one channel, keeps its receiver in the main world resource and
 * its sender in the render side resource, and schedules the systems that use them. Both phases
 * leave out the export part when enable_export is off.
 */
#include <render_toolkit/render_utils/export_sync.hpp>
#include <render_toolkit/render_utils/override_utils.hpp>
#include <render_toolkit/render_utils/plugin.hpp>

#include <batch_render/linearization.hpp>
#include <batch_render/plugin.hpp>

#include <gpu_ext/extension/plugin.hpp>

#include <render_platform/render/render_device.hpp>

#include <render_platform/app/app.hpp>
#include <render_platform/app/main_schedule.hpp>

namespace render_toolkit::render_utils {
namespace app = render_platform::app;
using gpu_ext::extension::ExportBufferDesc;

// Request i describes image i, so the index used later to ask for a read-out follows the order of
// outputs.images.
std::vector<ExportBufferDesc> export_requests(const batch_render::types::BatchRenderOutputs& outputs) {
    std::vector<ExportBufferDesc> requests;
    requests.reserve(outputs.images.size());
    for (const batch_render::types::BatchRenderImage& image : outputs.images) {
        const std::uint32_t channels = batch_render::types::channel_count(image.mode);
        ExportBufferDesc request;
        // The size spans the whole tiled texture while width and height describe one tile. Three 8
        // x 8 one-channel worlds in a 2 x 2 grid need 1024 bytes here, though the three tiles
        // alone fill 768.
        request.size = image.linearized_bytes();
        request.batch = outputs.world_count;
        request.width = image.tile_width();
        request.height = image.tile_height();
        request.channels = channels;
        request.element = batch_render::types::element_type(image.mode);
        requests.push_back(request);
    }
    return requests;
}

void observe_batch_world_build(app::Trigger<batch_render::event::BatchWorldEvent> trigger,
                               std::optional<app::Res<batch_render::types::BatchRenderOutputs>> outputs, app::Commands commands) {
    // The resource is optional so that an event arriving before any outputs exist is ignored
    // instead of needing them.
    if (trigger.event().kind != 0 || !outputs) return;
    commands.queue(gpu_ext::extension::BuildExportedBufferCmd{export_requests(**outputs)});
}

void RenderUtilsPlugin::build(app::App& app) {
    if (enable_batch_render) {
        batch_render::BatchRenderPlugin batch;
        batch.core = core;
        app.add_plugins(std::move(batch));
    } else {
        // Without batch rendering the core is added directly; in the other branch it travels
        // inside the batch plug-in.
        app.add_plugins(core);
    }
    app.world().init_resource<override_utils::CameraRenderModeStatus>();
    app.add_systems(app::Update{}, app::system("render_toolkit::render_utils::override_utils::configure_system_camera",
                                               override_utils::configure_system_camera));
    app.world().add_observer(app::observer("render_toolkit::render_utils::override_utils::render_world_reset", override_utils::render_world_reset));
    // Mode switching above is installed whether or not the export is on.
    if (!enable_export) return;
    app.add_plugins(gpu_ext::extension::BufferExportPlugin());
    app.world().add_observer(app::observer("render_toolkit::render_utils::observe_batch_world_build", observe_batch_world_build));
}

void RenderUtilsPlugin::finish(app::App& app) {
    if (!enable_export) return;
    namespace sync = export_sync;
    auto [sender, receiver] = app::channel::unbounded<sync::SyncList>();
    app::World& world = app.world();
    world.init_resource<sync::SyncRequest>();
    app.add_systems(app::First{}, app::system("render_toolkit::render_utils::export_sync::reset_sync_request", sync::reset_sync_request));
    app.add_systems(app::PreUpdate{}, app::system("render_toolkit::render_utils::export_sync::main_world_sync_from_render_world",
                                                  sync::main_world_sync_from_render_world));
    // Inserted before the device check because the PreUpdate system is registered either way.
    world.insert_resource(sync::MainWorldSync{std::make_shared<sync::MainWorldSync::Shared>(std::move(receiver))});
    if (world.get_resource<render_platform::render::RenderDevice>() == nullptr) return;
    // The sender goes in only with the chain below. The chain copies first, then answers, then
    // polls, and runs after linearization so the copy sees this frame's values.
    world.insert_resource(sync::RenderWorldSync{std::move(sender)});
    // The platform has no window plug-in: the render side always waits for the GPU once per frame.
    app.add_systems(basic_render::Batch3d{},
                    app::chain(app::system("render_toolkit::render_utils::export_sync::copy_to_export", sync::copy_to_export),
                               app::system("render_toolkit::render_utils::export_sync::render_world_sync_to_main_world",
                                           sync::render_world_sync_to_main_world),
                               app::system("render_toolkit::render_utils::export_sync::manual_poll", sync::manual_poll))
                        .after(batch_render::linearization::LINEARIZATION_LABEL));
}

}  // namespace render_toolkit::render_utils
