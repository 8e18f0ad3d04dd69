/*
 * Runs the render app and serves one client over channels. run_render_service starts the app
 * around a RenderDelegate and stays in it until the app ends; on_update takes at most one request
 * a frame and sends poses, window input and export buffers back. A model load is answered later,
 * from on_scene_spawned, through the PendingLoad kept in ModelsOnLoading. ThreadOutcome is shared
 * with the client: it learns there that the start succeeded, that a frame began, that the service
 * is closing, or which fatal error ended it.
 */
#include <vorrik_render/service/render_delegate.hpp>

#include <vorrik_render/asset/id_asset_map.hpp>
#include <vorrik_render/camera/camera_commands.hpp>
#include <vorrik_render/capture/sync_captures.hpp>
#include <vorrik_render/client_slots.hpp>
#include <vorrik_render/gizmos/draw_gizmos.hpp>
#include <vorrik_render/gui/render_gui_plugin.hpp>
#include <vorrik_render/input/window_input.hpp>
#include <vorrik_render/render_holds.hpp>
#include <vorrik_render/service/render_layout.hpp>
#include <vorrik_render/transform/pose_sync.hpp>
#include <vorrik_render/widget/widgets.hpp>

#include <zirivirid/app/zirivirid.hpp>

#include <gpu_ext/extension/export_data.hpp>
#include <render_toolkit/io/texture/loaded_textures.hpp>
#include <render_platform/app/app.hpp>
#include <render_platform/app/commands.hpp>
#include <render_platform/app/diagnostics.hpp>
#include <render_platform/app/frame_time_diagnostics.hpp>
#include <render_platform/app/system.hpp>
#include <render_platform/app/time.hpp>
#include <render_platform/render/render_diagnostics.hpp>

#include <tarquen_profiler/custom_metrics.hpp>

#include <vorrik_log/log.hpp>
#include <vorrik_utils/error.hpp>

#include <utility>

namespace vorrik_render::service {

namespace rp = render_platform::app;

namespace {

/// Adds this frame's count of taken requests to "render_req/frame", when it is kept.
void measure_requests(rp::World& world, double taken) {
    rp::Mut<rp::DiagnosticsStore> store = world.get_resource_mut<rp::DiagnosticsStore>();
    if (!store) return;
    if (rp::Diagnostic* requests = store->get_mut(render_requests_per_frame())) {
        // Frames without a request are recorded as 0, so the value is a rate: one request in four
        // frames gives 0, 0, 1, 0 and not a single 1.
        requests->add_measurement({world.resource<rp::FrameClock>().clock->now(), taken});
    }
}

/// An exit was sent (the window closed): this frame is the last.
bool ends_application(const rp::World& world) {
    const auto* exits = world.get_resource<rp::Events<rp::AppExit>>();
    // Only looks: the world is const here, so the exit event stays in place for other readers.
    return exits != nullptr && exits->unread(0) > 0;
}

}  // namespace

zirivirid::app::AppSettings render_settings(const options::AppOptions& options) {
    zirivirid::app::AppSettings settings;
    settings.title = "VorrikRender";
    settings.log_level = options.log_level;
    settings.fps = options.fps;
    // A layout given by the client wins as a whole; left_panel_vis matters only for the default
    // one.
    settings.layout = options.layout ? *options.layout : default_render_layout(options.left_panel_vis);
    settings.headless = options.headless;
    settings.run_on_any_thread = true;
    settings.disable_file_drop = true;
    // The switches are addressed by position: 0 is vsync, 1 the UI profiler, 2 batch rendering.
    // Whoever fills app_switches must keep that order.
    settings.ui_profiler = options.app_switches[1];
    settings.editor_debug_options = false;
    settings.play_on_start = false;
    settings.continuous_update = true;
    settings.editor_toolbar = false;
    settings.selection = false;
    settings.vsync = options.app_switches[0];
    settings.export_buffers = options.export_buffers;
    settings.batch_rendering = options.app_switches[2];
    return settings;
}

RenderDelegate::RenderDelegate(msg::ServiceChannels channels, const options::AppOptions& options,
                               std::shared_ptr<platform::ThreadOutcome> outcome)
    : channels_(std::move(channels)),
      headless_(options.headless),
      render_diagnostics_(options.enable_render_diagnostics),
      outcome_(std::move(outcome)) {}

void RenderDelegate::configure_app(rp::App& app) {
    if (render_diagnostics_) {
        rp::FrameTimeDiagnosticsPlugin frame_time;
        frame_time.max_history_length = kDiagnosticsHistory;
        // The usual weight of an exponential average over N samples, 2 / (N + 1); a history of 99
        // would give 0.02. The request counter below uses the same weight, so the curves react
        // alike.
        frame_time.smoothing_factor = 2.0 / (kDiagnosticsHistory + 1.0);
        render_platform::render::RenderDiagnosticsPlugin render;
        render.max_history_length = kDiagnosticsHistory;
        render.smoothing_factor = frame_time.smoothing_factor;
        app.add_plugins(std::move(frame_time), std::move(render));
        // The store must exist by now, so this follows add_plugins. Without render diagnostics the
        // path is not registered here, and measure_requests drops its counts when it finds no
        // entry.
        app.world().resource_mut<rp::DiagnosticsStore>()->add(rp::Diagnostic(render_requests_per_frame())
                                                                  .with_max_history_length(kDiagnosticsHistory)
                                                                  .with_smoothing_factor(2.0 / (kDiagnosticsHistory + 1.0)));
    }
    app.add_plugins(asset::RenderAssetPlugin{});
    if (!headless_) app.add_plugins(gui::RenderGuiPlugin{});
    // The guarded inserts keep a resource that is already in the world; the two capture resources
    // further down are inserted without such a check.
    if (!app.world().contains_resource<gizmos::GizmosCommands>()) app.insert_resource(gizmos::GizmosCommands{});
    app.add_plugins(widget::RenderWidgetPlugin{});
    if (!app.world().contains_resource<load_model::ModelsOnLoading>()) app.insert_resource(load_model::ModelsOnLoading{});
    if (!app.world().contains_resource<transform::RenderLidarPoints>()) app.insert_resource(transform::RenderLidarPoints{});
    app.insert_resource(capture::CaptureReqMap{});
    app.insert_resource(capture::HeldCaptures{});
    // The fatal error's text goes to the client, which reports it at join.
    app.add_observer(rp::observer("vorrik_render::service::record_panic", [outcome = outcome_](rp::Trigger<rp::PanicEvent> panic) {
        const std::lock_guard lock(outcome->mutex);
        // The first panic wins, since later ones are often only its consequences. The observer
        // holds its own share of the outcome, so the text can be stored independently of the
        // delegate's lifetime.
        if (!outcome->fatal) outcome->fatal = panic.event().message;
    }));
}

const rp::DiagnosticPath& render_requests_per_frame() {
    // Registration and measurement both go through this one path, so they cannot drift apart. The
    // static also makes the returned reference valid for the rest of the process.
    static const rp::DiagnosticPath path("render_req/frame");
    return path;
}

render_toolkit::ui::profiler::ProfilerConfig render_profiler_config() {
    render_toolkit::ui::profiler::ProfilerConfig config;
    // The third name repeats the text of render_requests_per_frame(); change both together, or the
    // group no longer names that diagnostic.
    config.groups = {{"Perf1", {"fps"}}, {"Perf2", {"frame_time"}}, {"Perf3", {"render_req/frame"}}};
    return config;
}

void setup_profiler(rp::Commands commands) { commands.insert_resource(render_profiler_config()); }

void RenderDelegate::setup(rp::World& world) {
    // Without a window there is no GUI plugin either, so the profiler config is not needed.
    if (headless_) return;
    const rp::BoxedSystem system = rp::into_system("vorrik_render::service::setup_profiler", setup_profiler);
    if (!system->run(world)) vorrik_utils::panic("Failed to run setup_profiler");
    // The system only records its insert in Commands; the config reaches the world when the
    // deferred commands are applied.
    system->apply_deferred(world);
}

void RenderDelegate::on_scene_spawned(zirivirid::app::SceneSpawnedContext& context) {
    rp::World& world = context.world;
    // Taking the pending load out ensures that one load gets one answer. A scene that spawns with
    // nothing pending ends in the error below.
    std::optional<load_model::PendingLoad> pending = std::exchange(world.resource_mut<load_model::ModelsOnLoading>()->pending, std::nullopt);
    if (!pending) {
        vorrik_log::error(kLogTarget, "No finished signal sender found in ModelsOnLoading");
        return;
    }
    load_model::LoadModelResponse response;
    response.cameras = camera::report_camera_state(world);
    // Removed and not just read, so the next scene does not report this one's textures again.
    std::optional<render_toolkit::io::texture::DynamicTextureMap> textures =
        world.remove_resource<render_toolkit::io::texture::DynamicTextureMap>();
    if (textures) {
        auto& ids = world.resource_mut<asset::ImageIdMap>()->handles;
        for (const auto& [name, entry] : textures->map) {
            response.textures.emplace(name, load_model::TextureDescription{entry.tile_width, entry.tile_height, entry.atlas_columns,
                                                                           entry.atlas_rows, entry.instance_count, entry.channel_count,
                                                                           entry.srgb_encoded, entry.uses_atlas});
            // Every texture is described to the client by name, but only names with an id from the
            // client get their image handle stored. An id that is already known is pointed at the
            // new image.
            const auto id = pending->texture_ids.find(name);
            if (id != pending->texture_ids.end()) ids.insert_or_assign(id->second, entry.image);
        }
    }
    // A true result means the send failed, because nobody waits for the response any more. The
    // scene stays loaded.
    if (pending->reply.send(std::move(response))) {
        vorrik_log::warn(kLogTarget, "LoadModelResponse receiver was dropped before scene spawned");
    }
}

void RenderDelegate::on_update(rp::World& world) {
    // The client's waits count from the last frame begun, not from their request.
    outcome_->mark_frame();
    // Does not wait, so frames go on while the client is idle. One request per frame also means
    // that three queued requests need three frames.
    auto request = channels_.request_rx.try_recv();
    measure_requests(world, std::holds_alternative<msg::ClientRequest>(request) ? 1 : 0);
    if (auto* taken = std::get_if<msg::ClientRequest>(&request)) {
        // A sync frame is applied on the spot, so the captures, gizmos and camera pose handled
        // below already see its changes. Loads and stops are queued and take effect at a command
        // flush.
        if (auto* frame = std::get_if<std::unique_ptr<command::SyncFrame>>(taken)) {
            (*frame)->apply(world);
        } else if (auto* load = std::get_if<std::unique_ptr<load_model::RenderLoadModelCmd>>(taken)) {
            // Applied at the world's next command flush.
            world.commands().queue(std::move(**load));
        } else {
            // What is left is the stop request. It takes the same way out as a closed window, an
            // AppExit event, which ends_application sees once the flush has run.
            world.commands().queue_fn("vorrik_render::service::stop", [](rp::World& inner) {
                inner.resource_mut<rp::Events<rp::AppExit>>()->send(rp::AppExit::error(kStopExitCode));
            });
        }
    }
    capture::release_held_captures(world);
    if (ends_application(world)) {
        // That was the last request read: what the client sends from now on
        // is never answered, and the rest of this frame may take seconds.
        outcome_->mark_closing();
        // The hold can last up to its time limit, so it comes after mark_closing: the client must
        // know by then that no answer will follow.
        command::hold_closing_frame(world);
    }
    gizmos::draw_gizmos(world);
    // Failed sends are ignored here: a client that is gone is no reason to break off the frame.
    if (auto pose = camera::system_camera_pose_event(world)) (void)channels_.event_tx.send(std::move(pose));
    input::send_window_input(world, channels_.event_tx);
    send_export_buffers(world);
    push_diagnostics(world);
}

void RenderDelegate::push_diagnostics(const rp::World& world) {
    if (!tarquen_profiler::runtime_state::enabled()) return;
    namespace metrics = tarquen_profiler::custom_metrics::enable;
    metrics::MetricsQueue& cache = metrics::get_metrics_cache();
    for (const rp::Diagnostic& diagnostic : world.resource<rp::DiagnosticsStore>()) {
        // A diagnostic without a value yet is left out and not reported as 0.
        if (const std::optional<double> value = diagnostic.value()) cache.force_push(metrics::CustomMetric(diagnostic.path().as_str(), *value));
    }
}

void RenderDelegate::send_export_buffers(rp::World& world) {
    const gpu_ext::extension::ExportData* exported = world.get_resource<gpu_ext::extension::ExportData>();
    // ReadExportGpuBuffer marks the buffers as sent, so they go out once. While the list is
    // missing or still empty no marker is set, and the next frame tries again.
    if (exported == nullptr || exported->buffers.empty() || world.contains_resource<ReadExportGpuBuffer>()) return;
    (void)channels_.init_tx.send(msg::InitMessage{exported->get_all_buffers()});
    world.insert_resource(ReadExportGpuBuffer{});
}

void RenderDelegate::on_panic(rp::World&) { vorrik_log::error(kLogTarget, "Render thread panicked"); }

// Returns only when the app has ended or could not start. Of the start's exceptions just
// StartError is turned into a result; others pass through to the caller.
void run_render_service(msg::ServiceChannels channels, const options::AppOptions& options,
                        const std::shared_ptr<platform::ThreadOutcome>& outcome) {
    std::unique_ptr<rp::App> app;
    try {
        app = zirivirid::app::ZiriviRid(render_settings(options), std::make_unique<RenderDelegate>(std::move(channels), options, outcome))
                  .start();
    } catch (const zirivirid::app::StartError& error) {
        // The client waiting for the start raises it.
        const std::lock_guard lock(outcome->mutex);
        outcome->fatal = error.what();
        return;
    }
    // Reached only after a successful start; a failed one leaves its text in fatal and returns
    // before this.
    outcome->mark_started();
    app->run();
    // The window is off the screen by now; what remains is the release.
    outcome->mark_closing();
    // The app is still alive here and is destroyed when this function returns, so the hold delays
    // the release of its world.
    command::hold_release(app->world());
}

}  // namespace vorrik_render::service
