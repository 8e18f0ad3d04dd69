#pragma once

// The editor plug-in and the per-frame GUI frame. At build time the plug-in
// installs the shell's resources, registries and the style; after start-up
// `finalize_editor` materializes the initial layout; every frame `main_gui`
// hands the queued commands to the workspace and draws the window: border,
// toolbar and the workspace in what remains.

#include <tarquen_editor/editor.hpp>
#include <tarquen_editor/editor_gui.hpp>
#include <tarquen_editor/editor_style.hpp>
#include <tarquen_editor/layout.hpp>
#include <tarquen_editor/shell_region.hpp>

#include <render_platform/app/plugin.hpp>
#include <render_platform/app/world.hpp>

#include <vorrik_utils/error.hpp>

namespace tarquen_editor {

class TarquenEditorPlugin final : public render_platform::app::Plugin {
public:
    /// The initial workspace layout, kept for the restore-layout button.
    layout::ViewerLayout layout;
    EditorStylePlugin style;
    PlayState initial_play_state = PlayState::Editor;
    bool show_toolbar = true;
    /// The initial value of `EditorDebugOptions`.
    bool debug = false;

    void build(render_platform::app::App& app) override;
};

/// A layout handed in by a caller names a view that is not registered.
class UnregisteredLayoutViewError : public vorrik_utils::Error {
public:
    using vorrik_utils::Error::Error;
};

/// Checks a caller's layout against the registered views before it is
/// used: throws `UnregisteredLayoutViewError` ("View identity `{}` is not
/// registered") for the first leaf whose identity is not registered. Only
/// the built-in layouts may stop the application at start-up.
void check_layout_views(const layout::ViewerLayout& layout, const render_platform::app::World& world);

/// After start-up: the workspace of the gui's initial layout; stops with
/// "every default ViewerLayout ViewIdentity should be registered" when it
/// cannot be materialized.
void finalize_editor(render_platform::app::World& world);

/// One frame of the editor window, inside a GUI frame.
void main_gui(render_platform::app::World& world);

/// Toolbar, the layout reset it asked for, and the workspace.
void draw_gui(ShellRegion& region, EditorGui& gui, render_platform::app::World& world);

}  // namespace tarquen_editor
