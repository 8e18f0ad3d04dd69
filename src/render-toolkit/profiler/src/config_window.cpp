/*
 * Draws the window in which a group is picked and its metrics and axis format are edited, directly
 * in the ProfilerConfig and DrawCache it is given. The row of groups comes first, since a click
 * there changes config_group; the settings and the metric table then work on the group at that
 * index. Both the table and select_matching take their paths from the recorded history and test
 * them against the same filter.
 */
#include <render_toolkit/ui/profiler/profiler_plugin.hpp>

#include "windows.hpp"

#include <tarquen_editor/toggle_switch.hpp>

#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <limits>

namespace render_toolkit::ui::profiler {

namespace {

void group_row(ProfilerConfig& config, DrawCache& cache) {
    for (std::size_t i = 0; i < config.groups.size(); ++i) {
        const char* name = config.groups[i].name.c_str();
        // The index as ID keeps groups of equal name apart.
        ImGui::PushID(static_cast<int>(i));
        if (ImGui::Selectable(name, config.config_group == i, 0, ImVec2(ImGui::CalcTextSize(name).x, 0.0f))) config.config_group = i;
        ImGui::PopID();
        // Wraps when the next button would not fit.
        ImGui::SameLine();
        if (ImGui::GetContentRegionAvail().x < ImGui::GetFontSize() * 4.0f) ImGui::NewLine();
    }
    ImGui::TextUnformatted("Capacity:");
    ImGui::SameLine();
    constexpr std::size_t kLeast = 1;
    constexpr std::size_t kMost = std::numeric_limits<std::uint32_t>::max();
    ImGui::SetNextItemWidth(ImGui::GetFontSize() * 6.0f);
    // AlwaysClamp holds typed numbers to the bounds as well. Each change resizes at once, because
    // record gives the new capacity only to rings it creates.
    if (ImGui::DragScalar("##capacity", ImGuiDataType_U64, &cache.capacity, 1.0f, &kLeast, &kMost, nullptr,
                          ImGuiSliderFlags_AlwaysClamp)) {
        cache.resize();
    }
}

void group_settings(ProfilerConfig& config, const DrawCache& cache, GroupConfig& group) {
    ImGui::TextUnformatted("e notation");
    ImGui::SameLine();
    tarquen_editor::toggle_ui(group.e_notation);
    ImGui::SameLine();
    ImGui::SeparatorEx(ImGuiSeparatorFlags_Vertical);
    ImGui::SameLine();
    ImGui::TextUnformatted("decimals:");
    ImGui::SameLine();
    constexpr std::uint32_t kFewest = 0;
    constexpr std::uint32_t kMost = 10;
    ImGui::SetNextItemWidth(ImGui::GetFontSize() * 3.0f);
    // Ten is also where value_label stops adding digits.
    ImGui::DragScalar("##decimals", ImGuiDataType_U32, &group.decimals, 0.1f, &kFewest, &kMost, nullptr, ImGuiSliderFlags_AlwaysClamp);
    ImGui::SameLine();
    ImGui::TextUnformatted("filter:");
    ImGui::SameLine();
    ImGui::SetNextItemWidth(ImGui::GetFontSize() * 8.0f);
    ImGui::InputText("##filter", &config.filter);
    ImGui::SameLine();
    if (ImGui::Button("Select All")) select_matching(group, cache, config.filter);
    ImGui::SameLine();
    // Empties the whole selection, including paths the filter hides.
    if (ImGui::Button("Clear")) group.metrics.clear();
}

void metric_columns_table(const ProfilerConfig& config, const DrawCache& cache, GroupConfig& group) {
    // A table needs at least one column; an empty history gives 0 / 10 + 1 = 1.
    const std::size_t columns = metric_columns(cache.history.size());
    if (!ImGui::BeginTable("metrics", static_cast<int>(columns))) return;
    // Row r of column c holds path c * 10 + r, shown or not.
    for (std::size_t row = 0; row < kPathsPerColumn; ++row) {
        ImGui::TableNextRow();
        // Table cells are filled row by row while the paths run down the columns, so each row
        // walks the whole map and takes every tenth path: k = 23 lands in row 3 of column 2.
        auto path = cache.history.begin();
        for (std::size_t k = 0; k < cache.history.size(); ++k, ++path) {
            if (k % kPathsPerColumn != row) continue;
            ImGui::TableSetColumnIndex(static_cast<int>(k / kPathsPerColumn));
            const std::string& name = path->first;
            // A path that fails the filter leaves its cell empty, so the others keep their places
            // while the filter is typed.
            if (name.find(config.filter) == std::string::npos) continue;
            const bool selected = group.metrics.contains(name);
            if (ImGui::Selectable(name.c_str(), selected)) {
                if (selected) {
                    group.metrics.erase(name);
                } else {
                    group.metrics.insert(name);
                }
            }
        }
    }
    ImGui::EndTable();
}

}  // namespace

// Only adds: paths chosen earlier stay, and the set holds a path once however often it matches.
void select_matching(GroupConfig& group, const DrawCache& cache, std::string_view filter) {
    for (const auto& [path, ring] : cache.history) {
        if (path.find(filter) != std::string::npos) group.metrics.insert(path);
    }
}

void draw_config_window(ProfilerConfig& config, DrawCache& cache) {
    bool open = true;
    // Begin returns false for a collapsed window, yet End is still due.
    if (!ImGui::Begin("Profiler Config", &open)) {
        ImGui::End();
        if (!open) config.config_group.reset();
        return;
    }
    group_row(config, cache);
    // Without the selected group only its row shows.
    if (config.config_group && *config.config_group < config.groups.size()) {
        GroupConfig& group = config.groups[*config.config_group];
        ImGui::Separator();
        group_settings(config, cache, group);
        ImGui::Separator();
        metric_columns_table(config, cache, group);
    }
    ImGui::End();
    // Reset after drawing, since the code above reads the index; profiler_ui_stats skips this
    // window while it is unset.
    if (!open) config.config_group.reset();
}

}  // namespace render_toolkit::ui::profiler
