/*
 * Draws two pieces of text about a link: a two-column table of the issues an analysis found, and a
 * list of its geometries. The caller supplies the viewer that link numbers are resolved against.
 */
#include <zirivirid/ui/panic_rows.hpp>

#include <zirivirid/analyzer/analyzer.hpp>
#include <zirivirid/ui/gui_text.hpp>

#include <imgui.h>

namespace zirivirid::ui::panic_rows {

void draw_issue_section(const analyzer::Analysis& analysis, const rararerud_hl::model::viewer::SceneTreeViewer& viewer,
                        std::size_t link, bool large_dof_velocity) {
    // The number may have no match in the viewer's model, in which case one line of text replaces
    // the table.
    const std::optional<rararerud_hl::model::viewer::LinkView> view = viewer.find_link(link);
    Label text;
    if (!view) {
        ImGui::TextUnformatted(format_label(text, "link {} is not in the current model", link));
        return;
    }
    // Each link's grid sizes its columns on its own.
    ImGui::PushID(static_cast<int>(link));
    // EndTable may be called only when BeginTable returned true, while the PopID after the block
    // is needed in both cases.
    if (ImGui::BeginTable(format_label(text, "{}", link), 2, ImGuiTableFlags_RowBg)) {
        // The labels keep their width; the values take the rest.
        ImGui::TableSetupColumn("label", ImGuiTableColumnFlags_WidthFixed);
        ImGui::TableSetupColumn("value", ImGuiTableColumnFlags_WidthStretch);
        analyzer::draw_issue_grid_body(analysis, *view, viewer, large_dof_velocity);
        ImGui::EndTable();
    }
    ImGui::PopID();
}

void draw_geometry_list(const rararerud_hl::model::viewer::LinkView& link, const rararerud_hl::model::viewer::SceneTreeViewer& viewer) {
    const auto& geometries = viewer.apparent().geometries;
    const auto& geoms = link.link().geoms;
    Label text;
    for (std::size_t p = 0; p < geoms.size(); ++p) {
        // The number printed is the place within the link, not the geometry's index in the model:
        // for geoms {7, 9} the rows start with [0] and [1].
        const auto& name = geometries.at(geoms[p]).name;
        ImGui::TextUnformatted(format_label(text, "[{}]{}", p, name ? std::string_view(*name) : std::string_view("<unnamed>")));
    }
}

}  // namespace zirivirid::ui::panic_rows
