/*
 * Opens the menu of a tab group with simulated pointer input and checks what its rows do to the
 * workspace tree, the view entities and the viewport toolbars. MenuDriver turns a tile id and a
 * row index into click positions, the fixtures supply a drawn workspace to click in, and the tests
 * then read the tree and the world. Rows are addressed by position and not by label, so the
 * indices used here depend on the order in which views are registered. The last test draws with no
 * workspace at all.
 */
#include "drawn_workspace.hpp"

#include <tarquen_editor/view/components.hpp>
#include <tarquen_editor/viewport_view.hpp>
#include <tarquen_editor/workspace/draw.hpp>

#include <imgui_internal.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarquen_editor::workspace {
namespace {

namespace rp = render_platform::app;
using layout::new_view;
using layout::ViewerLayout;
using testing::DrawnWorkspace;
using viewport::Viewport;
using viewport::ViewportToolbarVisibility;

/// Drives the pane menu of a tab group with the pointer.
struct MenuDriver {
    // Held by reference: the driver must not outlive the workspace it was built from.
    DrawnWorkspace& drawn;

    /// The innermost open menu window.
    ImGuiWindow* open_menu() const {
        // ImGui stacks open popups from the outermost inwards, so the back entry is the submenu
        // while one is open and the menu itself otherwise.
        const ImGuiContext& g = *ImGui::GetCurrentContext();
        return g.OpenPopupStack.empty() ? nullptr : g.OpenPopupStack.back().Window;
    }
    // Aims at the middle of a text line, counting rows from zero. With the menu at y 100, padding
    // 8, line height 13 and spacing 4, row 2 gives 100 + 8 + 2 * 17 + 6.5 = 148.5. This holds
    // while the rows above are plain one-line items; a separator among them would shift the
    // target.
    ImVec2 row(const ImGuiWindow& menu, int index) const {
        const ImGuiStyle& style = ImGui::GetStyle();
        return ImVec2(menu.Pos.x + style.WindowPadding.x + 4.0f,
                      menu.Pos.y + style.WindowPadding.y + index * ImGui::GetTextLineHeightWithSpacing() +
                          ImGui::GetTextLineHeight() * 0.5f);
    }
    /// Clicks the "..." button at the right end of the group's tab bar.
    ImGuiWindow& open(TileId group) {
        const Rect area = *drawn.workspace.tree.rect(group);
        // A fixed inset from the top right corner: for an area from (400, 0) to (800, 600) the
        // click lands at (786, 14).
        drawn.click(ImVec2(area.max_x - 14.0f, area.min_y + 14.0f));
        // ImGui fills in a popup's window when the popup is begun, not when it is requested, so
        // another frame is drawn before the stack is read.
        drawn.frame();
        ImGuiWindow* menu = open_menu();
        EXPECT_NE(menu, nullptr);
        return *menu;
    }
    /// Opens the group's menu and clicks its row.
    void choose(TileId group, int index) {
        ImGuiWindow& menu = open(group);
        drawn.click(row(menu, index));
    }
    /// Opens the group's menu, hovers its "Add Panel" row and clicks a row of the submenu.
    void choose_in_submenu(TileId group, int parent_row, int index) {
        ImGuiWindow& menu = open(group);
        const ImVec2 at = row(menu, parent_row);
        // Resting on the row is what opens the submenu, hence several frames at the same point and
        // no click.
        for (int frame = 0; frame < 4; ++frame) drawn.frame(at);
        ImGuiWindow* submenu = open_menu();
        // With no submenu open, the innermost menu would still be the parent; returning here
        // avoids clicking a row of the wrong menu.
        ASSERT_NE(submenu, &menu);
        ASSERT_NE(submenu, nullptr);
        const ImVec2 target = row(*submenu, index);
        // Along the submenu's top row first, so the pointer stays over menus.
        drawn.frame(ImVec2(target.x, at.y));
        drawn.click(target);
    }
};

/// The menu lists the stand-in views in registration order: Viewport,
/// Log, Selection, Scenes, Joint, ...
struct Panels : testing::TwoGroups {
    static constexpr int kViewportRow = 0;
    static constexpr int kSelectionRow = 2;
    static constexpr int kJointRow = 4;
    bool visible(const ViewerLayout& leaf) { return workspace.tree.is_visible(tile_of(leaf)); }
    // Titles in tab order. The id must name a tab container whose children are panes.
    std::vector<std::string> titles(TileId group) {
        std::vector<std::string> out;
        for (const TileId child : workspace.tree.get(group)->tabs()->children) {
            out.push_back(workspace.tree.get(child)->pane()->title);
        }
        return out;
    }
};

// The view has one instance, so its entry works as a switch: the first click hides it and the
// second shows it again. Tree and ViewVisibility component are both checked, as they have to
// agree.
TEST(AddPanelMenu, AnOpenViewIsHiddenByItsEntryAndRevealedAgain) {
    Panels drawn;
    MenuDriver menu{drawn};
    const TileId right = drawn.group_of(drawn.joint);
    menu.choose(right, Panels::kJointRow);
    EXPECT_FALSE(drawn.visible(drawn.joint));
    EXPECT_FALSE(drawn.world().get<view::ViewVisibility>(drawn.entity_of(drawn.joint))->visible);
    EXPECT_EQ(menu.open_menu(), nullptr);
    // The group shows its other tab meanwhile; the entry now reveals.
    menu.choose(right, Panels::kJointRow);
    EXPECT_TRUE(drawn.visible(drawn.joint));
    EXPECT_TRUE(drawn.world().get<view::ViewVisibility>(drawn.entity_of(drawn.joint))->visible);
    // The tab is back in its old place before "Dof", so hiding did not move it to the end of the
    // group.
    EXPECT_EQ(drawn.titles(right), (std::vector<std::string>{"Joint", "Dof"}));
}

TEST(AddPanelMenu, AViewWithoutAnInstanceIsAddedAsTheGroupsLastTabAndFocused) {
    Panels drawn;
    MenuDriver menu{drawn};
    const TileId right = drawn.group_of(drawn.joint);
    menu.choose(right, Panels::kSelectionRow);
    EXPECT_EQ(drawn.titles(right), (std::vector<std::string>{"Joint", "Dof", "Selection"}));
    const TileId added = drawn.workspace.tree.get(right)->tabs()->children.back();
    // Active tab and focus are recorded separately: the group holds the tile id, the workspace
    // state the id of the pane.
    EXPECT_EQ(drawn.workspace.tree.get(right)->tabs()->active, added);
    EXPECT_EQ(drawn.workspace.state.focused, drawn.workspace.tree.get(added)->pane()->id);
}

TEST(AddPanelMenu, AnEntryForSeveralInstancesAddsOneOnEveryClick) {
    Panels drawn;
    MenuDriver menu{drawn};
    const TileId left = drawn.group_of(drawn.viewport);
    menu.choose(left, Panels::kViewportRow);
    menu.choose(left, Panels::kViewportRow);
    // The instance already open keeps its plain title; the added ones are numbered from 1 and go
    // behind "Log".
    EXPECT_EQ(drawn.titles(left), (std::vector<std::string>{"Viewport", "Log", "Viewport #1", "Viewport #2"}));
}

TEST(PaneMenu, IsAtLeastAsWideAsAComboBox) {
    Panels drawn;
    MenuDriver menu{drawn};
    const ImGuiWindow& open = menu.open(drawn.group_of(drawn.joint));
    EXPECT_GE(open.Size.x, EditorStyle{}.combo_width);
}

// As the first base of TwoViewports, this is built before the workspace and destroyed after it.
struct ViewportLeaves {
    ViewerLayout first = Viewport::builder().build();
    ViewerLayout second = Viewport::builder().build();
};

/// H[ Tabs[Viewport], Tabs[Viewport #1] ] of the real viewport view, beside the stand-ins of the other views.
struct TwoViewports : ViewportLeaves, DrawnWorkspace {
    TwoViewports() : DrawnWorkspace(false) {
        view::register_view<Viewport>(app.app);
        open(ViewerLayout::horizontal({first, second}));
    }
    bool toolbar(const ViewerLayout& leaf) {
        return world().get<ViewportToolbarVisibility>(entity_of(leaf))->visible;
    }
};

// Row 0 is the toolbar switch here, not a panel entry as in the tests above, because a viewport's
// menu keeps the panel entries in a submenu. The two groups are switched in turn, and the other
// toolbar is checked to have stayed as it was.
TEST(PaneMenu, TogglesTheToolbarOfItsOwnViewportOnly) {
    TwoViewports drawn;
    MenuDriver menu{drawn};
    const TileId left = drawn.group_of(drawn.first);
    const TileId right = drawn.group_of(drawn.second);
    menu.choose(left, 0);
    EXPECT_FALSE(drawn.toolbar(drawn.first));
    EXPECT_TRUE(drawn.toolbar(drawn.second));
    menu.choose(right, 0);
    EXPECT_FALSE(drawn.toolbar(drawn.second));
    menu.choose(left, 0);
    EXPECT_TRUE(drawn.toolbar(drawn.first));
    EXPECT_FALSE(drawn.toolbar(drawn.second));
}

// Parent row 1 is "Add Panel" and submenu row 0 is Log. The toolbar check at the end shows that
// the pointer did not hit row 0 of the parent menu on its way.
TEST(PaneMenu, AViewportsMenuAddsPanelsFromItsSubmenu) {
    TwoViewports drawn;
    MenuDriver menu{drawn};
    const TileId right = drawn.group_of(drawn.second);
    // The stand-ins come first in the submenu: Log, Selection, ..., then Viewport.
    menu.choose_in_submenu(right, 1, 0);
    const Tabs& tabs = *drawn.workspace.tree.get(right)->tabs();
    ASSERT_EQ(tabs.children.size(), 2u);
    EXPECT_EQ(drawn.workspace.tree.get(tabs.children[1])->pane()->identity.text(), testing::LogView::kIdentity);
    EXPECT_TRUE(drawn.toolbar(drawn.second));
}

TEST(WorkspaceDrawing, WithoutAWorkspaceNothingIsDrawnAndNothingFails) {
    testing::HeadlessGui gui;
    rp::World world;
    gui.frame([&] {
        draw_workspace(nullptr, Rect{0, 0, 100, 100}, rp::Entity(), world);
        // ImGui remembers a window from its first Begin, so a null result means that the tree
        // window was not begun.
        EXPECT_EQ(ImGui::FindWindowByName(Tiles::kTreeId.data()), nullptr);
    });
}

}  // namespace
}  // namespace tarquen_editor::workspace
