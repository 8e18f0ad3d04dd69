#pragma once

// The simulator's workspace layouts: a viewport with an optional tab group
// under it and an optional right-hand column of panels.

#include <tarquen_editor/layout.hpp>

#include <vector>

namespace zirivirid::ui {

/// Horizontal[ Vertical[ viewport, Tabs(bottom) ], Vertical(right) ], each
/// list's node left out when the list is empty. The viewport leaf is made
/// after the caller's leaves, so it holds the layout's highest view id. The
/// options flag is off; callers set it.
tarquen_editor::layout::ViewerLayout build_viewer_layout(std::vector<tarquen_editor::layout::ViewerLayout> bottom,
                                                         std::vector<tarquen_editor::layout::ViewerLayout> right);

/// The layout the GUI group starts with when given none: the log under the
/// viewport; Joint and Sensors, Actuator, and Dof and Metrics on the right.
/// Camera viewports are arranged.
tarquen_editor::layout::ViewerLayout default_viewer_layout();

/// Every simulator panel: Log and Files under the viewport, and two tab
/// groups of six panels on the right. Camera viewports are arranged.
tarquen_editor::layout::ViewerLayout interactive_viewer_layout();

}  // namespace zirivirid::ui
