#pragma once

// The application shell: settings and a host's delegate in, a running
// application out, on the calling thread until it exits.

#include <zirivirid/app/delegate.hpp>
#include <zirivirid/app/settings.hpp>

#include <render_platform/app/app.hpp>
#include <render_platform/window/window_plugin.hpp>

#include <vorrik_utils/error.hpp>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

namespace zirivirid::app {

/// Log target of the shell.
inline constexpr std::string_view kLogTarget = "zirivirid::app";
/// The application's reverse-domain identifier: the primary window's X11 class.
inline constexpr std::string_view kApplicationId = "org.rararerud.Desktop";

/// The minimum frame period of the headless loop: 1/fps, or 0.00001 s when
/// no rate is set or the rate is 0 (which has no period).
std::chrono::nanoseconds headless_frame_period(std::optional<std::uint32_t> fps);

/// The window shell of a windowed run: the primary window titled `title`,
/// 1280 x 720, with the application's identifier as its class, presenting
/// with vertical sync when `vsync`; continuous frames with
/// `continuous_update` or `play_on_start`, otherwise reactive ones (at least
/// every 5 s focused, every 60 s unfocused).
render_platform::window::WindowPlugin window_plugin(const AppSettings& settings);

/// The dedicated GUI camera that post-setup spawns when `SetupScene::gui_camera`
/// is set: a `Camera2d` over the 3D cameras (order 1, no clear) on the
/// window, with the default render layers and `PrimaryGuiContext`. UI nodes
/// whose `UiTargetCamera` names it are laid out against the window.
render_platform::app::Entity spawn_gui_camera(render_platform::app::World& world);

/// A start-up that failed, for example a windowed start without a display:
/// "the application could not start: {}" with the cause's text.
class StartError : public vorrik_utils::Error {
public:
    using vorrik_utils::Error::Error;
};

class ZiriviRid {
public:
    ZiriviRid(AppSettings settings, std::unique_ptr<AppDelegate> delegate)
        : settings(std::move(settings)), delegate(std::move(delegate)) {}

    AppSettings settings;
    std::unique_ptr<AppDelegate> delegate;

    /// Builds the application and runs its loop on the calling thread until
    /// it exits; nothing escapes, and the exit value is discarded.
    void run() &&;

    /// The start-up, up to the moved-in delegate: logging, plug-ins, the
    /// shell's resources, observers and systems, the runner, `configure_app`.
    /// A windowed start without a display throws the window shell's
    /// `WindowError`.
    std::unique_ptr<render_platform::app::App> build() &&;

    /// `build`, with any failure thrown as `StartError`, for hosts that
    /// report a failed start to their caller.
    std::unique_ptr<render_platform::app::App> start() &&;
};

}  // namespace zirivirid::app
