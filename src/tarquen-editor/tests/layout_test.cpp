/*
 * Checks how viewer layouts are built and shared. A view type goes through the builder to become a
 * leaf layout whose root declares one view, and leaves are then nested in horizontal, vertical and
 * tab containers. The tests read the result back through the root's declaration, or through
 * `std::get` on the node, which also fails if another kind of container was built.
 */
#include "test_support/editor/test_views.hpp"

#include <tarquen_editor/layout.hpp>
#include <tarquen_editor/view/components.hpp>

#include <gtest/gtest.h>

namespace tarquen_editor::layout {
namespace {

using Scenes = testing::TableView<3>;

TEST(ViewBuilder, EachNewInstanceHasItsOwnIdAndTheTypesTitleAndIdentity) {
    const ViewerLayout first = new_view<Scenes>();
    const ViewerLayout second = new_view<Scenes>();
    const ViewDeclaration* a = first.root->declaration();
    const ViewDeclaration* b = second.root->declaration();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a->id, b->id);
    EXPECT_EQ(a->title, "Scenes");
    EXPECT_EQ(a->title, b->title);
    EXPECT_EQ(a->identity, b->identity);
    EXPECT_EQ(a->identity.text(), "vorrik::scenes");
    EXPECT_TRUE(a->components.empty());
    EXPECT_EQ(first.options, ViewerLayoutOptions{});
}

TEST(ViewBuilder, AComponentGivenTwiceKeepsTheLastValue) {
    const ViewerLayout built = builder<Scenes>()
                                   .with_component(view::ViewVisibility{false})
                                   .with_component(view::ViewVisibility{true})
                                   .build();
    const view::ViewComponents& components = built.root->declaration()->components;
    // A size of 1 shows that the second value replaced the first, and the next check shows which
    // one won: false goes in, then true, and true is read back.
    EXPECT_EQ(components.size(), 1U);
    EXPECT_EQ(components.get<view::ViewVisibility>(), view::ViewVisibility{true});
}

TEST(ViewerLayout, ContainersHoldSharedNodesInOrder) {
    const ViewerLayout leaf = new_view<Scenes>();
    const ViewerLayout tree = ViewerLayout::horizontal(
        {ViewerLayout::tabs({leaf, new_view<testing::TableView<4>>()}), ViewerLayout::vertical({leaf})},
        ViewerLayoutOptions{true});
    EXPECT_TRUE(tree.options.arrange_camera_viewports);
    const auto& columns = std::get<ViewerLayoutKind::Horizontal>(tree.root->node).children;
    ASSERT_EQ(columns.size(), 2U);
    const auto& tabs = std::get<ViewerLayoutKind::Tabs>(columns[0].root->node).children;
    ASSERT_EQ(tabs.size(), 2U);
    EXPECT_EQ(tabs[1].root->declaration()->identity.text(), "vorrik::joint");
    // This compares the root pointers, not the contents: `leaf` was placed in the tabs and in the
    // vertical box, and both children must refer to the same node.
    EXPECT_EQ(tabs[0].root, std::get<ViewerLayoutKind::Vertical>(columns[1].root->node).children[0].root)
        << "one declaration shared by two places";
    EXPECT_EQ(columns[0].options, ViewerLayoutOptions{}) << "nested layouts carry the default options";
}

}  // namespace
}  // namespace tarquen_editor::layout
