/*
 * Assembles the application from its settings, runs it and reports failures. `build` adds the
 * plug-ins, wires events and schedules to the delegate's hooks and stores the delegate in the
 * world; `start` wraps its errors and `run` logs them. At startup the delegate's `setup` hook runs
 * first, then `post_setup` takes the `SetupScene` resource and queues the scene it describes.
 * Plug-in order matters throughout, since later render features read what earlier ones produce.
 */
#include <zirivirid/app/zirivirid.hpp>

#include <zirivirid/command/scene_commands.hpp>
#include <zirivirid/event.hpp>
#include <zirivirid/multibody_plugins.hpp>
#include <zirivirid/native_window/native_window.hpp>
#include <zirivirid/widget/ui_plugin.hpp>

#include "logging.hpp"

#include <render_toolkit/deferred/deferred_lighting.hpp>
#include <render_toolkit/ssao/ssao_plugin.hpp>
#include <render_toolkit/ssgi/ssgi_plugin.hpp>
#include <render_toolkit/taa/taa_plugin.hpp>
#include <render_toolkit/env_prefilter/env_prefilter.hpp>
#include <render_toolkit/simple_env/simple_env_plugin.hpp>

#include <render_platform/app/asset_plugin.hpp>
#include <render_platform/app/default_plugins.hpp>
#include <render_platform/app/render_layers.hpp>
#include <render_platform/render/camera.hpp>
#include <render_platform/render/render_plugin.hpp>
#include <render_platform/window/gui_plugin.hpp>
#include <render_platform/window/window_plugin.hpp>

#include <vorrik_log/log.hpp>

#include <fmt/format.h>

#include <exception>
#include <utility>

namespace zirivirid::app {

namespace rp = render_platform::app;

// No rate, or a rate of 0, gives a period of 10 microseconds, which also keeps the division away
// from zero. 60 fps gives 16,666,667 ns.
std::chrono::nanoseconds headless_frame_period(std::optional<std::uint32_t> fps) {
    if (!fps || *fps == 0) return std::chrono::nanoseconds(10'000);
    // Rounded up, so frames never start closer than 1/fps apart.
    return std::chrono::ceil<std::chrono::nanoseconds>(std::chrono::duration<double>(1.0 / *fps));
}

render_platform::window::WindowPlugin window_plugin(const AppSettings& settings) {
    namespace rw = render_platform::window;
    rw::WindowPlugin plugin;
    plugin.window.title = settings.title;
    plugin.window.width = 1280;
    plugin.window.height = 720;
    plugin.window.x11_class = std::string(kApplicationId);
    plugin.present.vsync = settings.vsync;
    // Reactive updates are chosen only when nothing asks for steady frames. With continuous update
    // or play on start, the plug-in's own update modes stay in place.
    if (!settings.continuous_update && !settings.play_on_start) {
        plugin.update_modes.focused = rw::Reactive{std::chrono::seconds(5)};
        plugin.update_modes.unfocused = rw::Reactive{std::chrono::seconds(60)};
    }
    plugin.context.label = "zirivirid";
    return plugin;
}

rp::Entity spawn_gui_camera(rp::World& world) {
    namespace rr = render_platform::render;
    // `Camera2d` brings the default camera, on the window.
    const rp::Entity gui = world.spawn(rr::Camera2d{}, rr::CameraRenderGraph{std::string(rr::CORE_2D_GRAPH)}, rp::RenderLayers{},
                                       render_platform::window::PrimaryGuiContext{});
    // Over the 3D cameras and never clearing; the 3D render step leaves it alone.
    rp::Mut<rr::Camera> camera = world.get_mut<rr::Camera>(gui);
    camera->order = 1;
    camera->clear_color = rr::ClearColorNone{};
    return gui;
}

namespace {

void post_setup(rp::World& world) {
    // Removing the resource gives ownership, so the path or model can be moved into its command.
    // As this runs in `PostStartup`, the delegate's `setup` hook still finds the resource and can
    // change it. Running without it is a panic, not an empty scene.
    std::optional<SetupScene> setup = world.remove_resource<SetupScene>();
    if (!setup) vorrik_utils::panic("setup scene not found");
    if (setup->gui_camera) spawn_gui_camera(world);
    if (auto* path = std::get_if<ScenePath>(&setup->scene)) {
        world.commands().queue(command::SpawnSceneFromFile{std::move(path->path), io::SceneLoadingSettings{}});
    } else if (auto* model = std::get_if<SceneModel>(&setup->scene)) {
        world.commands().queue(command::SpawnSceneFromModel{{}, std::nullopt, std::move(model->model)});
    }
}

}  // namespace

// Consumes the object: the setup scene and the delegate are moved into the app, so one `ZiriviRid`
// builds one app.
std::unique_ptr<rp::App> ZiriviRid::build() && {
    start_logging(settings.log_level);

    // The default group is held open as a builder so that its asset plug-in can be replaced before
    // `finish` adds the group to the app.
    rp::PluginGroupBuilder defaults = rp::DefaultPlugins().build();
    rp::AssetPlugin assets;
    // Scene files are opened from anywhere.
    assets.unapproved_path_mode = rp::UnapprovedPathMode::Allow;
    defaults.set(std::move(assets));

    auto app = std::make_unique<rp::App>();
    defaults.finish(*app);
    // Headless, the cameras draw into images; windowed, the window shell adds
    // the renderer on a device that presents to the window.
    if (settings.headless) app->add_plugins(render_platform::render::RenderPlugin());
    else
        app->add_plugins(native_window::NativeWindowIntegrationPlugin(), window_plugin(settings), render_platform::window::GuiPlugin(),
                         widget::UiPlugin());
    app->add_plugins(MultibodyPlugins::from_settings(settings));
    // The environment lighting first among the render features.
    app->add_plugins(render_toolkit::simple_env::SimpleEnvPlugin());
    app->add_plugins(render_toolkit::env_prefilter::EnvPrefilterPlugin());
    // Temporal anti-aliasing first among the effects, then ambient occlusion
    // before the deferred lighting that reads it.
    app->add_plugins(render_toolkit::taa::TemporalAntiAliasPlugin());
    app->add_plugins(render_toolkit::ssao::ScreenSpaceAmbientOcclusionExtPlugin());
    app->add_plugins(render_toolkit::ssgi::ScreenSpaceGiPlugin());
    // Deferred lighting last among the render features.
    app->add_plugins(render_toolkit::deferred::DeferredPbrLightingPlugin());
    // Moved out only after `MultibodyPlugins::from_settings` has read the settings. The fields
    // used further down, `headless` and `fps`, are not affected.
    app->insert_resource(std::move(settings.setup_scene));
    // Both observers queue a command instead of calling the delegate directly, because the hooks
    // take the whole world and an observer gets only its parameters.
    app->add_observer(rp::observer("zirivirid::app::obs_scene_spawned",
                                   [](rp::Trigger<event::SceneSpawnedEvent> spawned, rp::Commands commands) {
                                       commands.queue(DispatchSceneSpawnEvent{spawned.event().instances, spawned.event().scenes});
                                   }));
    app->add_observer(rp::observer("zirivirid::app::obs_panic", [](rp::Trigger<event::PanicEvent>, rp::Commands commands) {
        commands.queue(DispatchPanicEvent{});
    }));
    app->add_systems(rp::Startup{}, rp::system("zirivirid::app::setup", [](rp::World& world) {
                         call_hook(world, [](AppDelegate& delegate, rp::World& inner) { delegate.setup(inner); });
                     }));
    app->add_systems(rp::PostStartup{}, rp::system("zirivirid::app::post_setup", post_setup));
    app->add_systems(rp::Update{}, rp::system("zirivirid::app::on_update", [](rp::World& world) {
                         call_hook(world, [](AppDelegate& delegate, rp::World& inner) { delegate.on_update(inner); });
                     }));
    // Without a window there is no window event loop to drive the frames, so the schedule runner
    // does it at the headless period.
    if (settings.headless) app->add_plugins(rp::ScheduleRunnerPlugin::run_loop(headless_frame_period(settings.fps)));
    // Called directly, while the delegate is still owned here, and after the built-in plug-ins and
    // systems, so it can build on them. From the next line on the delegate belongs to the world,
    // so the two calls cannot be swapped.
    delegate->configure_app(*app);
    app->insert_resource(AppDelegateRes{std::move(delegate)});
    return app;
}

// Exceptions not derived from `std::exception` pass through unwrapped; the last handler in `run`
// catches those.
std::unique_ptr<rp::App> ZiriviRid::start() && {
    try {
        return std::move(*this).build();
    } catch (const std::exception& error) {
        throw StartError(fmt::format("the application could not start: {}", error.what()));
    }
}

// Failures end in the log and do not reach the caller. A `StartError` already carries the "could
// not start" wording from `start`, so it is logged as it is, while the other handlers add that
// wording themselves.
void ZiriviRid::run() && {
    try {
        const std::unique_ptr<rp::App> app = std::move(*this).start();
        app->run();
    } catch (const StartError& error) {
        vorrik_log::error(kLogTarget, "{}", error.what());
    } catch (const std::exception& error) {
        vorrik_log::error(kLogTarget, "the application could not start: {}", error.what());
    } catch (...) {
        vorrik_log::error(kLogTarget, "the application could not start: unknown exception");
    }
}

}  // namespace zirivirid::app
