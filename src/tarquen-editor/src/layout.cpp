/*
 * Builds the nodes of a viewer layout: a single view, or tabs, rows and columns of child layouts.
 * Each node is held by a shared pointer to const, so copying a layout shares its tree instead of
 * cloning it, and a finished node cannot be changed through it.
 */
#include <tarquen_editor/layout.hpp>

namespace tarquen_editor::layout {

ViewerLayout ViewerLayout::view(ViewDeclaration declaration, ViewerLayoutOptions options) {
    // The options sit beside the pointer, not in the shared node, so copies of one layout can
    // differ in them.
    return ViewerLayout{std::make_shared<const ViewerLayoutKind>(
                            ViewerLayoutKind{ViewerLayoutKind::View{std::move(declaration)}}),
                        options};
}

ViewerLayout ViewerLayout::tabs(std::vector<ViewerLayout> children, ViewerLayoutOptions options) {
    return ViewerLayout{
        std::make_shared<const ViewerLayoutKind>(ViewerLayoutKind{ViewerLayoutKind::Tabs{std::move(children)}}),
        options};
}

ViewerLayout ViewerLayout::horizontal(std::vector<ViewerLayout> children, ViewerLayoutOptions options) {
    return ViewerLayout{std::make_shared<const ViewerLayoutKind>(
                            ViewerLayoutKind{ViewerLayoutKind::Horizontal{std::move(children)}}),
                        options};
}

ViewerLayout ViewerLayout::vertical(std::vector<ViewerLayout> children, ViewerLayoutOptions options) {
    return ViewerLayout{std::make_shared<const ViewerLayoutKind>(
                            ViewerLayoutKind{ViewerLayoutKind::Vertical{std::move(children)}}),
                        options};
}

const ViewDeclaration* ViewerLayoutKind::declaration() const noexcept {
    // Null for a container. Otherwise the pointer refers into this node and is valid only as long
    // as the node lives.
    const View* leaf = std::get_if<View>(&node);
    return leaf == nullptr ? nullptr : &leaf->declaration;
}

}  // namespace tarquen_editor::layout
