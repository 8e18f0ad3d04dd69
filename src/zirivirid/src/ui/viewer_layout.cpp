/*
 * Builds the panel arrangements the viewer starts from. Both presets make their lists of views and
 * hand them to `build_viewer_layout`, which puts them below and to the right of a viewport. The
 * finished root then passes through `arranged`, which turns on camera viewport arrangement. Views
 * are created as the lists are built, so the order of statements here also decides the order of
 * their ids.
 */
#include <zirivirid/ui/viewer_layout.hpp>

#include <zirivirid/ui/actuator.hpp>
#include <zirivirid/ui/contacts.hpp>
#include <zirivirid/ui/dof.hpp>
#include <zirivirid/ui/file_browser.hpp>
#include <zirivirid/ui/flags.hpp>
#include <zirivirid/ui/gizmos.hpp>
#include <zirivirid/ui/joint.hpp>
#include <zirivirid/ui/metrics.hpp>
#include <zirivirid/ui/scene_tree.hpp>
#include <zirivirid/ui/scenes.hpp>
#include <zirivirid/ui/selection_info.hpp>
#include <zirivirid/ui/sensors.hpp>
#include <zirivirid/ui/statistics.hpp>

#include <tarquen_editor/log/log_panel.hpp>
#include <tarquen_editor/viewport_view.hpp>

#include <utility>

namespace zirivirid::ui {

namespace layout = tarquen_editor::layout;
using layout::new_view;
using layout::ViewerLayout;

namespace {

// Takes the root by value and returns it with the option set.
// `arrange_viewports_after_scene_spawn` gives the free camera a viewport only where this option is
// on in the layout options resource.
ViewerLayout arranged(ViewerLayout root) {
    root.options.arrange_camera_viewports = true;
    return root;
}

}  // namespace

// Makes a row of columns: the left one stacks the viewport over a tab group of `bottom`, the right
// one stacks `right`. An empty list adds no node, so with both empty the row holds one column with
// just the viewport. The viewport is created in here, after the views the caller passes in.
ViewerLayout build_viewer_layout(std::vector<ViewerLayout> bottom, std::vector<ViewerLayout> right) {
    std::vector<ViewerLayout> left{new_view<tarquen_editor::viewport::Viewport>()};
    if (!bottom.empty()) left.push_back(ViewerLayout::tabs(std::move(bottom)));
    std::vector<ViewerLayout> columns{ViewerLayout::vertical(std::move(left))};
    if (!right.empty()) columns.push_back(ViewerLayout::vertical(std::move(right)));
    return ViewerLayout::horizontal(std::move(columns));
}

// The elements of a braced list are made in order, the arguments of a call
// are not: the bottom list is made first, so the ids ascend in the order
// the layout lists its leaves.
ViewerLayout default_viewer_layout() {
    std::vector<ViewerLayout> bottom{new_view<tarquen_editor::log::LogPanel>()};
    std::vector<ViewerLayout> right{
        ViewerLayout::tabs({new_view<joint::Joint>(), new_view<sensors::Sensors>()}),
        new_view<actuator::Actuator>(),
        ViewerLayout::tabs({new_view<dof::DofInspector>(), new_view<metrics::MetricsInspector>()}),
    };
    return arranged(build_viewer_layout(std::move(bottom), std::move(right)));
}

// Same shape as the default layout with more panels: the file browser shares the bottom tabs with
// the log, and the right column is two tab groups instead of three stacked entries.
ViewerLayout interactive_viewer_layout() {
    std::vector<ViewerLayout> bottom{new_view<tarquen_editor::log::LogPanel>(), new_view<file_browser::Files>()};
    std::vector<ViewerLayout> right{
        ViewerLayout::tabs({new_view<joint::Joint>(), new_view<selection_info::SelectionInspector>(),
                            new_view<scene_tree::SceneTreeInspector>(), new_view<dof::DofInspector>(),
                            new_view<sensors::Sensors>(), new_view<contacts::ContactsInspector>()}),
        ViewerLayout::tabs({new_view<actuator::Actuator>(), new_view<scenes::Scenes>(), new_view<gizmos::Gizmos>(),
                            new_view<flags::FlagsInspector>(), new_view<statistics::StatisticsInspector>(),
                            new_view<metrics::MetricsInspector>()}),
    };
    return arranged(build_viewer_layout(std::move(bottom), std::move(right)));
}

}  // namespace zirivirid::ui
