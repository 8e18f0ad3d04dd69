#include <zirivirid/ui/panic_rows.hpp>

#include <zirivirid/analyzer/analyzer.hpp>

#include <fmt/format.h>
#include <imgui.h>

#include <iterator>

namespace zirivirid::ui::panic_rows {

void draw_issue_section(const rararerud::rararerud::RarareRud& sim, const rararerud_hl::model::viewer::SceneTreeViewer& viewer,
                        std::size_t link, bool large_dof_velocity) {
    const std::optional<rararerud_hl::model::viewer::LinkView> view = viewer.find_link(link);
    fmt::memory_buffer text;
    if (!view) {
        fmt::format_to(std::back_inserter(text), "link {} is not in the current model", link);
        ImGui::TextUnformatted(text.data(), text.data() + text.size());
        return;
    }
    // Each link's grid sizes its columns on its own.
    ImGui::PushID(static_cast<int>(link));
    fmt::format_to(std::back_inserter(text), "{}", link);
    text.push_back('\0');
    if (ImGui::BeginTable(text.data(), 2, ImGuiTableFlags_RowBg)) {
        analyzer::draw_issue_grid_body(sim, *view, viewer, large_dof_velocity);
        ImGui::EndTable();
    }
    ImGui::PopID();
}

void draw_geometry_list(const rararerud_hl::model::viewer::LinkView& link, const rararerud_hl::model::viewer::SceneTreeViewer& viewer) {
    const auto& geometries = viewer.apparent().geometries;
    const auto& geoms = link.link().geoms;
    fmt::memory_buffer text;
    for (std::size_t p = 0; p < geoms.size(); ++p) {
        const auto& name = geometries.at(geoms[p]).name;
        text.clear();
        fmt::format_to(std::back_inserter(text), "[{}]{}", p, name ? std::string_view(*name) : std::string_view("<unnamed>"));
        ImGui::TextUnformatted(text.data(), text.data() + text.size());
    }
}

}  // namespace zirivirid::ui::panic_rows
