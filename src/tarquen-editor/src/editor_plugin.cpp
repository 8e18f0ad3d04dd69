/*
 * Sets up the editor's resources and systems, then draws the whole editor window each gui frame.
 * The plugin stores an Editor whose gui has a layout but no workspace; finalize_editor() builds
 * the workspace after startup, and main_gui() draws it from then on. Both take the EditorGui out
 * of the Editor resource and put it back at the end, so the gui and the world can be changed side
 * by side. Drawing passes one shrinking region from the title bar to the toolbar to the viewer.
 */
#include <tarquen_editor/add_panel.hpp>
#include <tarquen_editor/editor_plugin.hpp>
#include <tarquen_editor/editor_toolbar.hpp>
#include <tarquen_editor/inspector.hpp>
#include <tarquen_editor/layout_restored.hpp>
#include <tarquen_editor/stop.hpp>
#include <tarquen_editor/style/gui_style.hpp>
#include <tarquen_editor/view/components.hpp>
#include <tarquen_editor/view/registry.hpp>
#include <tarquen_editor/viewport_view.hpp>
#include <tarquen_editor/window_chrome.hpp>
#include <tarquen_editor/window_resize.hpp>

#include <render_platform/window/gui_plugin.hpp>

#include <render_platform/app/app.hpp>
#include <render_platform/app/app_exts.hpp>
#include <render_platform/app/type_registry.hpp>

#include <vorrik_log/log.hpp>

#include <fmt/format.h>

#include <imgui.h>

namespace tarquen_editor {

namespace rp = render_platform::app;

namespace {

/// Takes the gui out of `Editor`; stops with `missing` when it is absent.
EditorGui take_gui(rp::World& world, const char* missing) {
    // Between this call and put_gui() the resource holds no gui, so a second take in that span
    // ends in `stop`. Each path that carries on must hand the gui back.
    rp::Mut<Editor> editor = expect_resource<Editor>(world);
    if (!editor.read().gui) stop(missing);
    EditorGui gui = std::move(*editor->gui);
    // Moving from the optional's value leaves the optional engaged; the reset is what makes
    // absence visible to the check above.
    editor->gui.reset();
    return gui;
}

void put_gui(rp::World& world, EditorGui gui) { expect_resource<Editor>(world)->gui = std::move(gui); }

void check_leaves(const layout::ViewerLayout& node, const view::ViewRegistry* registry) {
    // An empty layout passes, as it names no view.
    if (node.root == nullptr) return;
    if (const layout::ViewDeclaration* leaf = node.root->declaration()) {
        // A missing registry counts as one with no views, so the first leaf found throws.
        if (registry == nullptr || !registry->contains(leaf->identity.text())) {
            throw UnregisteredLayoutViewError(fmt::format("View identity `{}` is not registered", leaf->identity));
        }
        return;
    }
    std::visit(
        [&](const auto& container) {
            // Containers are recognised by having `children`, so tabs, horizontal and vertical
            // nodes share this branch and other alternatives compile to nothing.
            if constexpr (requires { container.children; }) {
                for (const layout::ViewerLayout& child : container.children) check_leaves(child, registry);
            }
        },
        node.root->node);
}

}  // namespace

void TarquenEditorPlugin::build(rp::App& app) {
    rp::add_plugin_if_not<render_platform::window::GuiPlugin>(app);
    app.add_plugins(style, WindowChromePlugin{});
    rp::World& world = app.world();
    // Registries come before the calls that fill or read them: the viewport check needs
    // ViewRegistry, and the playback item and the visibility flag below need
    // EditorToolbarRegistry.
    world.init_resource<add_panel::AddPanelRegistry>();
    world.init_resource<inspector::InspectorControls>();
    // The built-in viewport, unless the host registered it first.
    if (!world.init_resource<view::ViewRegistry>().contains(viewport::Viewport::kIdentity)) {
        view::register_view<viewport::Viewport>(app);
    }
    world.init_resource<toolbar::EditorToolbarRegistry>();
    toolbar::register_editor_toolbar_item<toolbar::PlaybackToolbarItem>(app);
    view::register_view_components(world.init_resource<rp::TypeRegistry>());
    world.init_resource<ViewerCommands>();
    world.insert_resource(EditorDebugOptions{debug});
    world.insert_resource(layout.options);
    // The workspace is built in PostStartup rather than here, which leaves startup systems time to
    // register the views that the layout names.
    app.add_systems(rp::PostStartup{}, rp::system("tarquen_editor::finalize_editor", &finalize_editor));
    app.add_systems(rp::Update{}, rp::system("tarquen_editor::main_gui", &main_gui));

    Editor editor;
    // The second field, the workspace, stays empty until finalize_editor() runs; commands drained
    // before then are dropped with a warning.
    editor.gui = EditorGui{std::nullopt, std::nullopt, layout, TitleBar{}};
    editor.play_state = initial_play_state;
    expect_resource<toolbar::EditorToolbarRegistry>(world)->visible = show_toolbar;
    // Has to match `initial_play_state`, since the toggles in EditorAppCtrlParams update the
    // settings only when the state changes.
    world.insert_resource(initial_play_state == PlayState::Editor ? WindowUpdateSettings::desktop_app()
                                                                  : WindowUpdateSettings::game());
    world.insert_resource(std::move(editor));
}

void check_layout_views(const layout::ViewerLayout& layout, const rp::World& world) {
    check_leaves(layout, world.get_resource<view::ViewRegistry>());
}

void finalize_editor(rp::World& world) {
    EditorGui gui = take_gui(world, "missing EditorGui during finalize");
    try {
        gui.workspace = workspace::ViewerWorkspace::from_layout(gui.layout, world);
    } catch (const workspace::MaterializeLayoutError& error) {
        // An unregistered view in the default layout is fatal here, while the same error during a
        // later layout reset is just logged.
        stop(fmt::format("every default ViewerLayout ViewIdentity should be registered: {}", error.what()));
    }
    // Spawns the window entity that draw_viewer() looks up, unless the host has made one already.
    if (world.query<rp::Entity, rp::With<EditorWindow>>().is_empty()) world.spawn(EditorWindow{});
    put_gui(world, std::move(gui));
}

void main_gui(rp::World& world) {
    // Leaves before taking the gui or the commands, so queued commands wait for the next real gui
    // frame.
    if (!render_platform::window::in_gui_frame()) return;
    EditorGui gui = take_gui(world, "missing gui");
    std::vector<workspace::ViewerCommand> commands = std::move(expect_resource<ViewerCommands>(world)->commands);
    // A moved-from vector has no guaranteed content, so it is emptied explicitly; otherwise old
    // commands could run twice.
    expect_resource<ViewerCommands>(world)->commands.clear();
    for (workspace::ViewerCommand& command : commands) {
        if (gui.workspace) {
            gui.workspace->state.pending.push_back(std::move(command));
        } else {
            vorrik_log::warn(kEditorLogTarget, "failed to queue a Viewer command without a runtime workspace");
        }
    }

    // A copy, so the style stays valid while the drawing below changes the world.
    const EditorStyle style = expect_resource<EditorStyle>(world).read();
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    const ImVec2 min = viewport->Pos;
    const ImVec2 max(viewport->Pos.x + viewport->Size.x, viewport->Pos.y + viewport->Size.y);
    ImGui::SetNextWindowPos(min);
    ImGui::SetNextWindowSize(viewport->Size);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGui::Begin("tarquen_editor_root", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoMove |
                     ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus |
                     ImGuiWindowFlags_NoScrollWithMouse);
    // Begin() has already read both variables. Popping them here keeps the zero padding and border
    // from reaching the windows nested inside.
    ImGui::PopStyleVar(2);
    // The border: a stroke twice the border width, lying inside the
    // window grown by the border width.
    const float border = style.window_border_width;
    ImDrawList* painter = ImGui::GetWindowDrawList();
    painter->PushClipRect(ImVec2(min.x - border, min.y - border), ImVec2(max.x + border, max.y + border));
    // The stroke is centred on the window edge: with a border of 1 it is 2 wide, 1 inside and 1
    // outside, which is why the clip rectangle is grown by 1.
    painter->AddRect(min, max, style::packed(style.panel_fill), 0.0f, 0, 2.0f * border);
    painter->PopClipRect();

    ShellRegion region = ShellRegion::covering(min, max);
    draw_gui(region, gui, world);
    resize::show(region, world);
    ImGui::End();
    put_gui(world, std::move(gui));
}

void draw_gui(ShellRegion& region, EditorGui& gui, rp::World& world) {
    // Clicks and toggles recorded by the inspector last from the drawing of one frame to this
    // point in the next, so readers must look in between.
    expect_resource<Editor>(world)->inspector_events.clear();
    // Order fixes the layout: each part takes its share of `region`, and the viewer gets what is
    // left.
    gui.title_bar.draw(region, world, gui.title ? std::optional<std::string_view>(*gui.title) : std::nullopt);
    expect_resource<toolbar::EditorToolbarRegistry>(world);
    const bool restore = world.resource_scope<toolbar::EditorToolbarRegistry>(
        [&](rp::World& inner, rp::Mut<toolbar::EditorToolbarRegistry> registry) {
            return registry.read().draw(region, inner);
        });
    // Acted on after the scope has ended, so the registry is no longer lent out while the
    // workspace is rebuilt.
    if (restore) {
        try {
            gui.reset_layout(world);
            // Sent only after the reset succeeded. On failure the old workspace remains and is
            // drawn below.
            world.trigger(event::LayoutRestored{});
        } catch (const workspace::MaterializeLayoutError& error) {
            vorrik_log::error(kEditorLogTarget, "failed to reset Viewer layout: {}", error.what());
        }
    }
    gui.draw_viewer(region, world);
}

}  // namespace tarquen_editor
