#pragma once

// The profiler panel: the "Profiler" window with one plot per group of
// metrics and the "Profiler Config" window where groups are filled. It
// drains the process's metrics queue every frame while it is shown.

#include <render_toolkit/ui/profiler/draw_cache.hpp>
#include <render_toolkit/ui/profiler/profiler_config.hpp>

#include <render_platform/app/plugin.hpp>
#include <render_platform/app/world.hpp>

#include <cstddef>
#include <string_view>

namespace render_toolkit::ui::profiler {

/// Room of the metrics queue when the plug-in creates it.
inline constexpr std::size_t kMetricsQueueRoom = 1'000'000;
/// Metric paths per column of the config window.
inline constexpr std::size_t kPathsPerColumn = 10;

/// Columns of the config window's metric list for `paths` paths.
constexpr std::size_t metric_columns(std::size_t paths) noexcept { return paths / kPathsPerColumn + 1; }

/// Adds every path of `history` that contains `filter` to the group.
void select_matching(GroupConfig& group, const DrawCache& cache, std::string_view filter);

/// The per-frame system: drains the queue into `DrawCache` and draws the
/// windows while `ProfilerConfig::show` is set. Without the GUI it logs an
/// error and leaves the queue alone.
void profiler_ui_stats(render_platform::app::World& world);

class UiProfilerPlugin final : public render_platform::app::Plugin {
public:
    void build(render_platform::app::App& app) override;
};

}  // namespace render_toolkit::ui::profiler
