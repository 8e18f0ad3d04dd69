#pragma once

// What the application adds on top of the framework's default plug-ins,
// assembled from the shell's settings.

#include <zirivirid/app/settings.hpp>

#include <tarquen_editor/editor_style.hpp>
#include <tarquen_editor/layout.hpp>

#include <render_platform/app/plugin.hpp>

#include <optional>

namespace zirivirid {

/// What the editor GUI group is built from.
struct GuiSettings {
    /// None: the group's built-in default layout.
    std::optional<tarquen_editor::layout::ViewerLayout> layout;
    tarquen_editor::EditorStyle style;
    /// The window loop runs continuously instead of in the reactive desktop
    /// mode; the editor then starts playing.
    bool continuous_update = false;
    bool toolbar = true;
    bool debug_options = false;
    bool profiler = true;
};

class MultibodyPlugins final : public render_platform::app::PluginGroup {
public:
    /// Absent when headless.
    std::optional<GuiSettings> gui;
    bool disable_file_drop = false;
    bool headless = false;
    bool fps_counter = false;
    bool phys_drag = false;
    bool panic_analyzer = false;
    bool selection = true;
    bool perf_vis = false;
    bool export_buffers = false;
    bool batch_rendering = false;

    MultibodyPlugins() = default;
    MultibodyPlugins(const MultibodyPlugins&) = default;
    MultibodyPlugins(MultibodyPlugins&&) noexcept = default;
    MultibodyPlugins& operator=(const MultibodyPlugins&) = default;
    MultibodyPlugins& operator=(MultibodyPlugins&&) noexcept = default;
    // Out of line: GCC 12 takes the nested optionals of an inlined
    // destructor for maybe uninitialized.
    ~MultibodyPlugins() override;

    static MultibodyPlugins from_settings(const app::AppSettings& settings);

    render_platform::app::PluginGroupBuilder build() override;
    std::string name() const override { return "zirivirid::MultibodyPlugins"; }
};

}  // namespace zirivirid
