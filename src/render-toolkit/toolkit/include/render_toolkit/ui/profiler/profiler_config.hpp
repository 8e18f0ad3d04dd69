#pragma once

// What the profiler panel plots: its metric groups and window state (a
// resource). The application inserts its own groups; the panel edits them.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace render_toolkit::ui::profiler {

/// One plot of the panel.
struct GroupConfig {
    /// The group's label and the plot's identity.
    std::string name;
    /// The metric paths drawn in this plot.
    std::set<std::string> metrics;
    /// Digits after the point in the value-axis labels, 0 to 10.
    std::uint32_t decimals = 2;
    /// Value-axis labels in scientific notation.
    bool e_notation = false;
    /// The plot is hidden.
    bool collapsed = false;
    friend bool operator==(const GroupConfig&, const GroupConfig&) = default;
};

struct ProfilerConfig {
    /// Absent: the config window is closed; present: the group it shows.
    std::optional<std::size_t> config_group;
    /// The plot groups, in display order.
    std::vector<GroupConfig> groups;
    /// Filter text of the config window's metric list.
    std::string filter;
    /// Whether the "Profiler" window is open.
    bool show = false;
    friend bool operator==(const ProfilerConfig&, const ProfilerConfig&) = default;
};

}  // namespace render_toolkit::ui::profiler
