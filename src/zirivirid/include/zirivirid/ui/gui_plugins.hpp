#pragma once

// The plug-in group that turns the simulator into the interactive editor:
// the editor shell with its workspace, every simulator panel, the viewport
// and editor toolbar items, the log, the profiler and the file explorer.

#include <tarquen_editor/editor_plugin.hpp>
#include <tarquen_editor/layout.hpp>

#include <render_platform/app/plugin.hpp>

#include <optional>
#include <string>

namespace zirivirid::ui {

/// The simulator panels but the selection inspector and the scene tree,
/// the viewport toolbar items, the scene controls, the viewport arrangement
/// after a scene spawns, and last the Files panel.
class EditorRegisterPlugin final : public render_platform::app::Plugin {
public:
    void build(render_platform::app::App& app) override;
};

/// The keyframes the Scenes panel offers.
class SceneGuiPlugin final : public render_platform::app::Plugin {
public:
    void build(render_platform::app::App& app) override;
};

class MultibodyGuiPlugins final : public render_platform::app::PluginGroup {
public:
    /// Absent: the built-in default layout.
    std::optional<tarquen_editor::layout::ViewerLayout> layout;
    /// Handed to the editor plug-in as it is, but for its layout, which
    /// `layout` gives.
    tarquen_editor::TarquenEditorPlugin editor;
    bool profiler = false;

    render_platform::app::PluginGroupBuilder build() override;
    std::string name() const override { return "zirivirid::ui::MultibodyGuiPlugins"; }
};

}  // namespace zirivirid::ui
