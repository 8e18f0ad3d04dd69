#pragma once

// The profiler panel's two windows, drawn by its per-frame system.

#include <render_toolkit/ui/profiler/draw_cache.hpp>
#include <render_toolkit/ui/profiler/profiler_config.hpp>

#include <chrono>

namespace render_toolkit::ui::profiler {

/// "Profiler": the toolbar and one plot per group; closing clears `show`.
void draw_profiler_window(ProfilerConfig& config, DrawCache& cache, std::chrono::steady_clock::time_point now);
/// "Profiler Config" on group `config_group`; closing clears it.
void draw_config_window(ProfilerConfig& config, DrawCache& cache);

}  // namespace render_toolkit::ui::profiler
