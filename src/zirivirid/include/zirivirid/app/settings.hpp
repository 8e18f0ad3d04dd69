#pragma once

// What the shell configures before its loop starts.

#include <rararerud_core/model/model.hpp>
#include <tarquen_editor/layout.hpp>
#include <vorrik_log/facade/level.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace zirivirid::app {

/// Nothing to spawn at start-up.
struct NoScene {};
/// A scene file to spawn at start-up, written as an asset path.
struct ScenePath {
    std::string path;
};
/// A compiled model to spawn at start-up.
struct SceneModel {
    rararerud_core::model::Model model;
};

/// What the shell spawns by itself once the application has started (a
/// resource, consumed by "zirivirid::app::post_setup").
struct SetupScene {
    std::variant<NoScene, ScenePath, SceneModel> scene;
    /// A dedicated GUI camera instead of the GUI's automatic primary context.
    bool gui_camera = true;
};

struct AppSettings {
    SetupScene setup_scene;
    /// The base level handed to the logging front end before anything else.
    vorrik_log::facade::Level log_level = vorrik_log::facade::Level::info;
    std::string title = "Vorrik Sim 0.10.0";
    /// The editor GUI's window layout; none lets the editor choose.
    std::optional<tarquen_editor::layout::ViewerLayout> layout;
    /// Frame rate of the headless loop; none (or 0) paces it at 0.00001 s.
    std::optional<std::uint32_t> fps;
    bool editor_toolbar = true;
    bool ui_profiler = true;
    bool continuous_update = false;
    bool play_on_start = false;
    bool run_on_any_thread = false;
    bool disable_file_drop = false;
    bool editor_debug_options = false;
    bool fps_counter = false;
    bool phys_drag = false;
    bool panic_analyzer = false;
    bool selection = true;
    bool perf_vis = false;
    /// No window: a timed loop instead.
    bool headless = false;
    bool vsync = true;
    bool export_buffers = false;
    bool batch_rendering = false;
};

}  // namespace zirivirid::app
