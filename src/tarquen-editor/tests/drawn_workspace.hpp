#pragma once

// A workspace drawn frame by frame into the whole display of a headless
// Dear ImGui context, with the pointer driven through `ImGuiIO`.

#include "test_support/editor/headless_gui.hpp"
#include "test_support/editor/workspace_fixture.hpp"

#include <tarquen_editor/editor_style.hpp>
#include <tarquen_editor/workspace/draw.hpp>

#include <imgui.h>

namespace tarquen_editor::testing {

struct DrawnWorkspace {
    explicit DrawnWorkspace(bool stand_in_viewport = true) : app(stand_in_viewport) {
        app.world().insert_resource(EditorStyle{});
        window = app.world().spawn();
    }
    explicit DrawnWorkspace(const layout::ViewerLayout& layout) : DrawnWorkspace(true) { open(layout); }

    /// Materializes the layout and draws its first frame.
    void open(const layout::ViewerLayout& layout) {
        workspace = workspace::ViewerWorkspace::from_layout(layout, app.world());
        frame();
    }

    render_platform::app::World& world() { return app.world(); }

    void frame(ImVec2 pointer = ImVec2(-1.0f, -1.0f), bool pressed = false,
               ImGuiMouseButton button = ImGuiMouseButton_Left) {
        gui.frame([&] { workspace::draw_workspace(&workspace, region, window, app.world()); }, pointer, pressed,
                  button);
    }
    void click(ImVec2 at, ImGuiMouseButton button = ImGuiMouseButton_Left) {
        frame(at, false, button);
        frame(at, true, button);
        frame(at, false, button);
        frame(at, false, button);
    }
    /// Presses at `from`, moves to `to` in steps with the button held, releases there.
    void drag(ImVec2 from, ImVec2 to) {
        frame(from, false);
        frame(from, true);
        constexpr int kSteps = 8;
        for (int step = 1; step <= kSteps; ++step) {
            const float t = static_cast<float>(step) / kSteps;
            frame(ImVec2(from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t), true);
        }
        frame(to, false);
        frame(to, false);
    }

    workspace::TileId tile_of(const layout::ViewerLayout& leaf) const {
        return workspace.state.view_tiles.at(id_of(leaf));
    }
    render_platform::app::Entity entity_of(const layout::ViewerLayout& leaf) const {
        return *workspace.state.view_entities.at(id_of(leaf));
    }
    workspace::Rect rect_of(const layout::ViewerLayout& leaf) const { return *workspace.tree.rect(tile_of(leaf)); }
    /// The tab group holding the leaf's pane.
    workspace::TileId group_of(const layout::ViewerLayout& leaf) const {
        return *workspace.tree.parent_of(tile_of(leaf));
    }

    WorkspaceApp app;
    HeadlessGui gui;
    workspace::ViewerWorkspace workspace;
    render_platform::app::Entity window;
    workspace::Rect region{0.0f, 0.0f, HeadlessGui::kWidth, HeadlessGui::kHeight};
};

struct TwoGroupLeaves {
    layout::ViewerLayout viewport = viewport_leaf();
    layout::ViewerLayout log = layout::new_view<LogView>();
    layout::ViewerLayout joint = layout::new_view<Joint>();
    layout::ViewerLayout dof = layout::new_view<Dof>();
};

/// H[ Tabs[Viewport, Log], Tabs[Joint, Dof] ] over the display, of the
/// stand-in views.
struct TwoGroups : TwoGroupLeaves, DrawnWorkspace {
    TwoGroups()
        : DrawnWorkspace(layout::ViewerLayout::horizontal(
              {layout::ViewerLayout::tabs({viewport, log}), layout::ViewerLayout::tabs({joint, dof})})) {}

    const workspace::Tabs& tabs_of(const layout::ViewerLayout& leaf) const {
        return *workspace.tree.get(group_of(leaf))->tabs();
    }
};

}  // namespace tarquen_editor::testing
