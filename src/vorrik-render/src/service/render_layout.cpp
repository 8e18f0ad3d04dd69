/*
 * Builds the default window layout: the Scenes and Gizmos panels share one tab group on the left,
 * and the viewport fills the right column. A false left_panel_vis does not drop the panels, it
 * only marks both views as hidden, so they stay part of the layout.
 */
#include <vorrik_render/service/render_layout.hpp>

#include <tarquen_editor/viewport_view.hpp>

#include <string>
#include <utility>

namespace vorrik_render::service {

namespace {

namespace layout = tarquen_editor::layout;
namespace view = tarquen_editor::view;
namespace viewport = tarquen_editor::viewport;

layout::ViewerLayout leaf(std::string title, std::string_view identity, view::ViewComponents components) {
    // Each call draws a new ViewId, so two layouts built here differ in their ids; the identity
    // string is what stays the same between them.
    return layout::ViewerLayout::view(
        layout::ViewDeclaration{std::move(title), view::ViewIdentity(identity), view::ViewId::next(), std::move(components)});
}

layout::ViewerLayout side_panel(std::string title, std::string_view identity, bool visible) {
    view::ViewComponents components;
    components.insert(view::ViewVisibility{visible});
    return leaf(std::move(title), identity, std::move(components));
}

}  // namespace

layout::ViewerLayout default_render_layout(bool left_panel_vis) {
    layout::ViewerLayout scenes = side_panel("Scenes", kScenesViewIdentity, left_panel_vis);
    layout::ViewerLayout gizmos = side_panel("Gizmos", kGizmosViewIdentity, left_panel_vis);
    layout::ViewerLayout left = layout::ViewerLayout::vertical({layout::ViewerLayout::tabs({std::move(scenes), std::move(gizmos)})});
    layout::ViewerLayout right = layout::ViewerLayout::vertical({viewport::Viewport::builder().build()});
    // The viewport shows the system camera once a scene brought it.
    layout::ViewerLayout root = layout::ViewerLayout::horizontal({std::move(left), std::move(right)});
    root.options.arrange_camera_viewports = true;
    return root;
}

}  // namespace vorrik_render::service
