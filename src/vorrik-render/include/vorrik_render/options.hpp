#pragma once

// The options of one render client: copied into the renderer thread at
// start and tracked on the client afterwards.

#include <vorrik_render/command.hpp>

#include <tarquen_editor/layout.hpp>
#include <vorrik_log/facade/level.hpp>

#include <array>
#include <cstdint>
#include <optional>

namespace vorrik_render::options {

struct AppOptions {
    vorrik_log::facade::Level log_level = vorrik_log::facade::Level::warn;
    std::optional<std::uint32_t> fps;
    /// The window's layout; none gives the service's default render layout.
    std::optional<tarquen_editor::layout::ViewerLayout> layout;
    bool headless = false;
    /// The "Scenes" and "Gizmos" views are shown.
    bool left_panel_vis = false;
    bool enable_render_diagnostics = false;
    /// The service exports GPU buffers; a launch then waits for them.
    bool export_buffers = false;
    /// Vertical sync, profiler panel, batch rendering: passed through to the
    /// application settings.
    std::array<bool, 3> app_switches{true, false, false};
    /// Lidar point clouds are computed at each sync and shown.
    bool lidar_point_vis = false;

    /// Shows or hides the side views on the service. The views belong to
    /// the editor's viewer commands, which a headless service does not
    /// have, so there it changes nothing.
    void apply_sync(render_platform::app::World& world) &&;
};

/// Sends the options once after they changed.
struct TrackedOptionsSyncSystem final : framework::system::ClientSystem {
    void flush(framework::state::ClientStateRegistry& states, command::CommandList& out) const override;
};

}  // namespace vorrik_render::options
