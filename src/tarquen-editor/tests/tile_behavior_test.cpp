/*
 * Draws a small workspace through headless frames and judges the result by the colours of the
 * vertices in ImGui's draw data, or by the message of the stop that ends a frame. Each test
 * changes a resource of the world and draws again, since the next frame picks the change up. Most
 * checks first draw a frame without the change, which shows that the colour they count comes from
 * nothing else.
 */
#include "drawn_workspace.hpp"

#include <tarquen_editor/editor.hpp>
#include <tarquen_editor/stop.hpp>
#include <tarquen_editor/view/components.hpp>
#include <tarquen_editor/view/registry.hpp>
#include <tarquen_editor/workspace/draw.hpp>

#include <test_support/panic.hpp>

#include <imgui_internal.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>

namespace tarquen_editor::workspace {
namespace {

namespace rp = render_platform::app;
using layout::new_view;
using layout::ViewerLayout;
using testing::DrawnWorkspace;

// A base class and not members of Drawn, because bases are constructed in the order they are
// listed: the leaves must exist before DrawnWorkspace receives the layout made from them.
struct Leaves {
    ViewerLayout viewport = testing::viewport_leaf();
    ViewerLayout joint = new_view<testing::Joint>();
    ViewerLayout dof = new_view<testing::Dof>();
};

/// V[ Tabs[Viewport], Tabs[Joint, Dof] ], panes as wide as the display.
struct Drawn : Leaves, DrawnWorkspace {
    Drawn() : DrawnWorkspace(ViewerLayout::vertical({viewport, ViewerLayout::tabs({joint, dof})})) {}

    /// The stop one frame ends with.
    std::string stopped_frame() {
        std::string message;
        gui.frame([&] {
            // The stop is caught inside the frame's callback, so it does not unwind through
            // gui.frame.
            message = test_support::caught_message<EditorStop>(
                [&] { draw_workspace(&workspace, region, window, world()); }, "<no stop>");
        });
        return message;
    }
    /// The vertices of a text's glyphs: a quad for each but the blanks.
    static std::size_t glyph_vertices(std::string_view text) {
        // ImGui emits four vertices for a visible glyph and none for a space, so "a b" gives 8.
        // Counting chars is right only for single-byte text.
        return 4 * static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) { return c != ' '; }));
    }
    /// The vertices of the frame's draw data in the colour.
    static std::size_t vertices_coloured(ImU32 colour) {
        std::size_t count = 0;
        // Draw data exists only once a frame has been rendered, so call this after a frame.
        const ImDrawData& data = *ImGui::GetDrawData();
        for (int n = 0; n < data.CmdListsCount; ++n) {
            for (const ImDrawVert& vertex : data.CmdLists[n]->VtxBuffer) count += vertex.col == colour ? 1 : 0;
        }
        return count;
    }
};

TEST(EditorTileBehavior, APaneOfAnUnregisteredViewSaysSoInItsBody) {
    Drawn drawn;
    const ImU32 error = IM_COL32(255, 0, 0, 255);
    drawn.frame();
    EXPECT_EQ(Drawn::vertices_coloured(error), 0u);
    // An empty registry replaces the filled one, so the identities of the open panes are no longer
    // known.
    drawn.world().insert_resource(view::ViewRegistry{});
    // Without blanks the two messages have 42 and 46 glyphs, so 168 + 184 = 352 red vertices are
    // expected.
    drawn.frame();
    // The two shown panes, not the hidden tab's.
    EXPECT_EQ(Drawn::vertices_coloured(error), Drawn::glyph_vertices("View identity `vorrik::joint` is not registered") +
                                                   Drawn::glyph_vertices("View identity `builtin::viewport` is not registered"));
}

TEST(EditorTileBehavior, StopsWithoutTheResourcesThePlugInsAlwaysCreate) {
    {
        // Each block builds its own workspace, since the first one can no longer draw a frame once
        // its style is gone.
        Drawn drawn;
        drawn.world().remove_resource<EditorStyle>();
        EXPECT_EQ(drawn.stopped_frame(), "Resource does not exist: tarquen_editor::EditorStyle");
    }
    {
        Drawn drawn;
        drawn.world().remove_resource<view::ViewRegistry>();
        EXPECT_EQ(drawn.stopped_frame(), "Resource does not exist: tarquen_editor::view::ViewRegistry");
    }
}

TEST(EditorTileBehavior, TheDebugOverlayMarksEveryDrawnPaneInYellowOnBlack) {
    Drawn drawn;
    const ImU32 yellow = IM_COL32(255, 255, 0, 255);
    drawn.frame();
    EXPECT_EQ(Drawn::vertices_coloured(yellow), 0u);
    drawn.world().insert_resource(EditorDebugOptions{true});
    drawn.frame();
    const std::size_t shown = Drawn::vertices_coloured(yellow);
    EXPECT_GT(shown, 0u);
    EXPECT_GT(Drawn::vertices_coloured(IM_COL32(0, 0, 0, 255)), 0u);
    // The option is overwritten with false and not removed, which covers a resource that is
    // present but switched off.
    drawn.world().insert_resource(EditorDebugOptions{false});
    drawn.frame();
    EXPECT_EQ(Drawn::vertices_coloured(yellow), 0u);
}

}  // namespace
}  // namespace tarquen_editor::workspace
