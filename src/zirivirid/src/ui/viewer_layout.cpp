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

ViewerLayout arranged(ViewerLayout root) {
    root.options.arrange_camera_viewports = true;
    return root;
}

}  // namespace

ViewerLayout build_viewer_layout(std::vector<ViewerLayout> bottom, std::vector<ViewerLayout> right) {
    std::vector<ViewerLayout> left{new_view<tarquen_editor::viewport::Viewport>()};
    if (!bottom.empty()) left.push_back(ViewerLayout::tabs(std::move(bottom)));
    std::vector<ViewerLayout> columns{ViewerLayout::vertical(std::move(left))};
    if (!right.empty()) columns.push_back(ViewerLayout::vertical(std::move(right)));
    return ViewerLayout::horizontal(std::move(columns));
}

// Each leaf is made in its own statement: the ids ascend in the order the
// layout lists them.
ViewerLayout default_viewer_layout() {
    std::vector<ViewerLayout> bottom{new_view<tarquen_editor::log::LogPanel>()};
    ViewerLayout joint = new_view<joint::Joint>();
    ViewerLayout sensors = new_view<sensors::Sensors>();
    ViewerLayout actuator = new_view<actuator::Actuator>();
    ViewerLayout dof = new_view<dof::DofInspector>();
    ViewerLayout metrics = new_view<metrics::MetricsInspector>();
    std::vector<ViewerLayout> right{ViewerLayout::tabs({std::move(joint), std::move(sensors)}), std::move(actuator),
                                    ViewerLayout::tabs({std::move(dof), std::move(metrics)})};
    return arranged(build_viewer_layout(std::move(bottom), std::move(right)));
}

ViewerLayout interactive_viewer_layout() {
    std::vector<ViewerLayout> bottom;
    bottom.push_back(new_view<tarquen_editor::log::LogPanel>());
    bottom.push_back(new_view<file_browser::Files>());
    std::vector<ViewerLayout> upper;
    upper.push_back(new_view<joint::Joint>());
    upper.push_back(new_view<selection_info::SelectionInspector>());
    upper.push_back(new_view<scene_tree::SceneTreeInspector>());
    upper.push_back(new_view<dof::DofInspector>());
    upper.push_back(new_view<sensors::Sensors>());
    upper.push_back(new_view<contacts::ContactsInspector>());
    std::vector<ViewerLayout> lower;
    lower.push_back(new_view<actuator::Actuator>());
    lower.push_back(new_view<scenes::Scenes>());
    lower.push_back(new_view<gizmos::Gizmos>());
    lower.push_back(new_view<flags::FlagsInspector>());
    lower.push_back(new_view<statistics::StatisticsInspector>());
    lower.push_back(new_view<metrics::MetricsInspector>());
    std::vector<ViewerLayout> right;
    right.push_back(ViewerLayout::tabs(std::move(upper)));
    right.push_back(ViewerLayout::tabs(std::move(lower)));
    return arranged(build_viewer_layout(std::move(bottom), std::move(right)));
}

}  // namespace zirivirid::ui
