/*
 * Walks the layout tree that the service hands to the editor and checks its shape, titles,
 * identities and starting components. Two small helpers read a node's children and its kind; the
 * tests assert each level before indexing into the next. The left panel flag changes only the
 * visibility stored on the side views, not the tree. The last test covers the choice between a
 * layout given in the options and the default one.
 */
#include <vorrik_render/service/render_delegate.hpp>
#include <vorrik_render/service/render_layout.hpp>

#include <tarquen_editor/viewport.hpp>

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

namespace vorrik_render::service {
namespace {

namespace layout = tarquen_editor::layout;
namespace view = tarquen_editor::view;
namespace viewport = tarquen_editor::viewport;

// Works for any node kind: a kind with a children member returns it, and any other yields an empty
// list. The result refers into the node's tree, so the layout must outlive it.
const std::vector<layout::ViewerLayout>& children(const layout::ViewerLayout& node) {
    return std::visit([](const auto& kind) -> const std::vector<layout::ViewerLayout>& {
        if constexpr (requires { kind.children; }) {
            return kind.children;
        } else {
            // Static because a reference is returned; a local list would be gone by then.
            static const std::vector<layout::ViewerLayout> none;
            return none;
        }
    }, node.root->node);
}

template <class Kind>
bool is(const layout::ViewerLayout& node) {
    return std::holds_alternative<Kind>(node.root->node);
}

TEST(RenderLayout, ScenesAndGizmosAreTabsOfALeftColumnShownOnlyWithTheLeftPanelAndTheViewportIsRightOfThem) {
    for (const bool left_panel_vis : {false, true}) {
        // Kept as a named value because every reference below points into its tree.
        const layout::ViewerLayout root = default_render_layout(left_panel_vis);
        ASSERT_TRUE(is<layout::ViewerLayoutKind::Horizontal>(root));
        // Stops the test here on a wrong count, so the indexing that follows stays in range.
        ASSERT_EQ(children(root).size(), 2u);
        const layout::ViewerLayout& left = children(root)[0];
        const layout::ViewerLayout& right = children(root)[1];
        ASSERT_TRUE(is<layout::ViewerLayoutKind::Vertical>(left));
        ASSERT_EQ(children(left).size(), 1u);
        const layout::ViewerLayout& tabs = children(left)[0];
        ASSERT_TRUE(is<layout::ViewerLayoutKind::Tabs>(tabs));
        ASSERT_EQ(children(tabs).size(), 2u);
        const std::pair<std::string, std::string> side[] = {{"Scenes", "vorrik::scenes"}, {"Gizmos", "vorrik-render::gizmos"}};
        for (std::size_t i = 0; i < 2; ++i) {
            const layout::ViewDeclaration* declaration = children(tabs)[i].root->declaration();
            ASSERT_NE(declaration, nullptr);
            EXPECT_EQ(declaration->title, side[i].first);
            EXPECT_EQ(declaration->identity.text(), side[i].second);
            // Hidden panels are still declared in the tree, so they can be shown later without
            // building a new layout.
            EXPECT_EQ(declaration->components.get<view::ViewVisibility>(), view::ViewVisibility{left_panel_vis}) << left_panel_vis;
        }
        ASSERT_TRUE(is<layout::ViewerLayoutKind::Vertical>(right));
        ASSERT_EQ(children(right).size(), 1u);
        const layout::ViewDeclaration* shown = children(right)[0].root->declaration();
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->title, "Viewport");
        EXPECT_EQ(shown->identity.text(), "builtin::viewport");
        EXPECT_TRUE(shown->components.get<viewport::ViewportState>().has_value());
        ASSERT_TRUE(shown->components.get<viewport::ViewportCameraBinding>().has_value());
        // The viewport starts with no camera tied to it, though the binding component itself is
        // present.
        EXPECT_TRUE(std::holds_alternative<viewport::Unbound>(shown->components.get<viewport::ViewportCameraBinding>()->binding));
        EXPECT_TRUE(shown->components.get<viewport::ViewportToolbarVisibility>()->visible);
        // Fresh ids: no two views share one.
        EXPECT_NE(children(tabs)[0].root->declaration()->id, children(tabs)[1].root->declaration()->id);
        EXPECT_NE(children(tabs)[1].root->declaration()->id, shown->id);
    }
}

TEST(RenderLayout, TheServiceTakesTheClientsLayoutElseTheDefaultOne) {
    options::AppOptions options;
    // An empty column, unlike the default layout, whose root is a row, so the two can't be
    // confused.
    const layout::ViewerLayout given = layout::ViewerLayout::vertical({});
    options.layout = given;
    ASSERT_TRUE(render_settings(options).layout.has_value());
    EXPECT_EQ(render_settings(options).layout->root, given.root) << "the same shared layout, not a copy";
    // With no layout given, the panel flag decides how the default one is built.
    options.layout.reset();
    options.left_panel_vis = true;
    const std::optional<layout::ViewerLayout> chosen = render_settings(options).layout;
    ASSERT_TRUE(chosen.has_value());
    ASSERT_TRUE(is<layout::ViewerLayoutKind::Horizontal>(*chosen));
    // Reads from the inside out: left column, its tabs, then the first tab, which is Scenes.
    const layout::ViewDeclaration* scenes = children(children(children(*chosen)[0])[0])[0].root->declaration();
    ASSERT_NE(scenes, nullptr);
    EXPECT_EQ(scenes->components.get<view::ViewVisibility>(), view::ViewVisibility{true});
}

}  // namespace
}  // namespace vorrik_render::service
