/*
 * Sets up the panel and runs it once per frame. build creates the metrics queue and the two
 * resources, which profiler_ui_stats then fetches from the world: it drains the queue into the
 * history first and draws from that history afterwards.
 */
#include <render_toolkit/ui/profiler/profiler_plugin.hpp>

#include "windows.hpp"

#include <render_platform/app/app.hpp>
#include <render_platform/app/main_schedule.hpp>
#include <render_platform/app/system.hpp>
#include <render_platform/window/gui_plugin.hpp>
#include <tarquen_profiler/custom_metrics.hpp>
#include <tarquen_profiler/runtime_state.hpp>
#include <vorrik_log/log.hpp>

namespace render_toolkit::ui::profiler {

namespace {

namespace rp = render_platform::app;
namespace metrics = tarquen_profiler::custom_metrics::enable;

constexpr const char* kLogTarget = "render_toolkit::ui::profiler";

}  // namespace

void profiler_ui_stats(rp::World& world) {
    rp::Mut<ProfilerConfig> config = world.resource_mut<ProfilerConfig>();
    // Returns before the drain, so metrics stay in the queue while the panel is hidden.
    if (!config.read().show) return;
    if (!world.contains_resource<render_platform::window::Gui>()) {
        vorrik_log::error(kLogTarget, "No GUI context available");
        return;
    }
    rp::Mut<DrawCache> cache = world.resource_mut<DrawCache>();
    cache->drain(metrics::get_metrics_cache());
    // One time for the whole frame, so every plot measures ages from the same moment.
    const auto now = std::chrono::steady_clock::now();
    draw_profiler_window(*config, *cache, now);
    // Tested after the main window is drawn, so a click on its Config button opens this one in the
    // same frame.
    if (config.read().config_group) draw_config_window(*config, *cache);
}

void UiProfilerPlugin::build(rp::App& app) {
    metrics::get_or_init_metrics_cache(kMetricsQueueRoom);
    if (!app.is_plugin_added<render_platform::window::GuiPlugin>()) app.add_plugins(render_platform::window::GuiPlugin());
    rp::World& world = app.world();
    world.init_resource<ProfilerConfig>();
    world.init_resource<DrawCache>();
    // Decided once, at build; the resources exist either way.
    if (tarquen_profiler::runtime_state::enabled()) {
        app.add_systems(rp::Update{}, rp::system("render_toolkit::ui::profiler::profiler_ui_stats", profiler_ui_stats));
    }
}

}  // namespace render_toolkit::ui::profiler
