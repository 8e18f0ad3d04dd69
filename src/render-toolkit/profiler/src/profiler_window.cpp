/*
 * Draws the main window: its buttons, then a clickable header for each group with the plot below
 * it.
 */
#include <render_toolkit/ui/profiler/line_plot.hpp>
#include <render_toolkit/ui/profiler/profiler_plugin.hpp>

#include "windows.hpp"

#include <imgui.h>

namespace render_toolkit::ui::profiler {

namespace {

constexpr float kPlotHeight = 150.0f;

}  // namespace

void draw_profiler_window(ProfilerConfig& config, DrawCache& cache, std::chrono::steady_clock::time_point now) {
    // The close button clears config.show through this pointer.
    if (!ImGui::Begin("Profiler", &config.show)) {
        ImGui::End();
        return;
    }
    // Runs before the plots, which then show bare axes in this frame.
    if (ImGui::Button("Clear")) cache.history.clear();
    ImGui::SameLine();
    // Opens the config window on the first group.
    if (ImGui::Button("Config")) config.config_group = 0;
    for (GroupConfig& group : config.groups) {
        // Each plot uses the ID "plot", so the group's name has to tell them apart.
        ImGui::PushID(group.name.c_str());
        if (ImGui::Selectable(group.name.c_str(), !group.collapsed, 0, ImVec2(ImGui::CalcTextSize(group.name.c_str()).x, 0.0f))) {
            group.collapsed = !group.collapsed;
        }
        if (!group.collapsed && !group.metrics.empty()) {
            line_plot("plot", group.metrics, cache.history, now, ValueAxis{group.decimals, group.e_notation}, kPlotHeight);
        }
        ImGui::PopID();
    }
    ImGui::End();
}

}  // namespace render_toolkit::ui::profiler
