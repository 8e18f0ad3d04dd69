/*
 * Connects the island analysis to the application and shows its results in an ImGui window. The
 * hotkey system raises a request, a later system runs the analysis and pauses the simulation, and
 * the window lists the stored entries. All of them share PerfVisSettings and IslandPerfReport,
 * with show_window deciding whether window and boxes appear.
 */
#include <zirivirid/perfvis/perfvis.hpp>

#include <zirivirid/update/schedules.hpp>

#include <render_platform/app/main_schedule.hpp>
#include <render_platform/app/schedule.hpp>
#include <render_platform/app/system_param.hpp>
#include <render_platform/window/gui_plugin.hpp>
#include <render_platform/window/window_plugin.hpp>
#include <render_toolkit/driver/auto_focus.hpp>

#include <fmt/format.h>
#include <imgui.h>

#include <optional>

namespace zirivirid::perfvis {

namespace {

namespace rp = render_platform::app;
namespace rw = render_platform::window;
using Sim = rararerud::rararerud::RarareRud;

struct Column {
    const char* header;
    /// Points; 0 for the natural width.
    float width;
};
// The table code below uses the literal counts 6 for columns and 5 for text cells, so adding or
// removing a column means changing those as well.
constexpr Column kColumns[] = {{"Island", 80}, {"Cost (ms)", 100}, {"Articulations", 100}, {"DOF Vel", 80}, {"Constraints", 80}, {"Ops", 0}};

void handle_hotkey_system(std::optional<rp::Res<rw::PrimaryWindow>> window, rp::ResMut<PerfVisSettings> settings,
                          std::optional<rp::Res<tarquen_editor::Editor>> editor) {
    // The window and editor are optional resources; without either one the hotkey is ignored.
    if (!window || !editor) return;
    handle_hotkey((*window)->window().input().keys, **editor, *settings);
}

void update_perf_report_system(rp::ResMut<PerfVisSettings> settings, rp::ResMut<IslandPerfReport> report, rp::Res<Sim> sim,
                               std::optional<rp::ResMut<tarquen_editor::Editor>> editor,
                               std::optional<rp::ResMut<tarquen_editor::WindowUpdateSettings>> update_settings,
                               rp::Commands commands) {
    // Returning here leaves a pending request in place, because the flag is cleared inside
    // update_perf_report.
    if (!editor || !update_settings) return;
    // The call toggles the pause state. It acts as a pause here because the condition is true only
    // while the editor is playing and not paused.
    if (update_perf_report(*settings, *report, *sim, **editor))
        tarquen_editor::EditorAppCtrlParams(*editor, *update_settings, commands).invert_pause_state();
}

void update_perception_visualization(rp::Res<PerfVisSettings> settings, rp::Res<IslandPerfReport> report,
                                     rp::ResMut<render_platform::render::Gizmos> gizmos) {
    draw_island_boxes(*settings, *report, *gizmos);
}

void show_perfvis_window_system(std::optional<rp::Res<rw::Gui>> gui, rp::ResMut<PerfVisSettings> settings,
                                rp::ResMut<IslandPerfReport> report, rp::Res<Sim> sim, rp::Commands commands) {
    if (!gui || !settings->show_window) return;
    show_perfvis_window(*settings, *report, *sim, commands);
}

}  // namespace

// Draws the window for one frame and applies its controls directly to the settings and report.
void show_perfvis_window(PerfVisSettings& settings, IslandPerfReport& report, const Sim& sim, rp::Commands& commands) {
    if (!settings.show_window) return;
    bool open = true;
    // The size applies only the first time, so a user's resizing is kept.
    ImGui::SetNextWindowSize(ImVec2(600.0f, 400.0f), ImGuiCond_FirstUseEver);
    if (ImGui::Begin("Performance Analysis", &open)) {
        ImGui::TextUnformatted("Expensive constraint islands detected:");
        ImGui::Separator();
        ImGui::TextUnformatted("Cost Threshold (ms):");
        ImGui::SameLine();
        float threshold = static_cast<float>(settings.threshold_ms);
        // The slider works on a float copy, and the stored double is written back only on a
        // change, so merely showing the window does not round it.
        if (ImGui::SliderFloat("##threshold", &threshold, 0.1f, 10.0f, "%.1f")) settings.threshold_ms = static_cast<double>(threshold);
        ImGui::SameLine();
        // Runs the analysis at once on the current state. It bypasses the request flag and
        // therefore does not pause the simulation. Moving the slider alone does not refresh the
        // list.
        if (ImGui::Button("Re-detect")) report.entries = analysis_bad_perf_islands(sim, settings.threshold_ms);
        ImGui::Separator();
        if (report.entries.empty()) {
            ImGui::TextUnformatted("No expensive islands found (all below threshold)");
        } else {
            // EndTable may be called only when BeginTable returned true, whereas EndChild must
            // follow BeginChild whatever it returned. That is why EndChild stands outside this
            // block.
            if (ImGui::BeginChild("islands") && ImGui::BeginTable("entries", 6, ImGuiTableFlags_RowBg | ImGuiTableFlags_BordersInnerH)) {
                for (const Column& column : kColumns) {
                    if (column.width > 0.0f) {
                        ImGui::TableSetupColumn(column.header, ImGuiTableColumnFlags_WidthFixed, column.width);
                    } else {
                        ImGui::TableSetupColumn(column.header);
                    }
                }
                // The header row is filled by hand from kColumns to give it a minimum height of
                // 20.
                ImGui::TableNextRow(ImGuiTableRowFlags_Headers, 20.0f);
                for (int c = 0; c < 6; ++c) {
                    ImGui::TableSetColumnIndex(c);
                    ImGui::TextUnformatted(kColumns[c].header);
                }
                for (const IslandPerfEntry& entry : report.entries) {
                    ImGui::TableNextRow(0, 18.0f);
                    // Every row has a button labelled "Focus"; the island index on the ID stack
                    // keeps them distinct, and PopID must balance it for each row.
                    ImGui::PushID(static_cast<int>(entry.island_index));
                    const std::string cells[] = {fmt::format("{}", entry.island_index), fmt::format("{:.3f}", entry.cost_ms),
                                                 fmt::format("{}", entry.articulations), fmt::format("{}", entry.dof_vel),
                                                 fmt::format("{}", entry.constraints)};
                    for (int c = 0; c < 5; ++c) {
                        ImGui::TableSetColumnIndex(c);
                        ImGui::TextUnformatted(cells[c].c_str());
                    }
                    ImGui::TableSetColumnIndex(5);
                    // The camera is sent to the middle of the box: corners (0, 0, 0) and (2, 4, 6)
                    // give (1, 2, 3).
                    if (ImGui::Button("Focus"))
                        commands.queue(render_toolkit::driver::auto_focus::CameraAutoFocus{(entry.aabb_min + entry.aabb_max) / 2.0f});
                    ImGui::PopID();
                }
                ImGui::EndTable();
            }
            ImGui::EndChild();
        }
    }
    // End must be called even when Begin returned false for a collapsed window.
    ImGui::End();
    // The close button clears the local flag. Storing that also hides the island boxes, since
    // draw_island_boxes checks the same setting.
    if (!open) settings.show_window = false;
}

void PerfVisPlugin::build(rp::App& app) {
    // Both resources are created here because the systems below take them as required parameters.
    app.init_resource<PerfVisSettings>();
    app.init_resource<IslandPerfReport>();
    app.add_systems(rp::Update{}, rp::system("zirivirid::perfvis::handle_hotkey", handle_hotkey_system));
    // The chain runs the analysis before the drawing, so boxes from a new report appear in the
    // same pass.
    app.add_systems(update::PostMultibodyUpdate{},
                    rp::chain(rp::system("zirivirid::perfvis::update_perf_report", update_perf_report_system),
                              rp::system("zirivirid::perfvis::update_perception_visualization", update_perception_visualization)));
    app.add_systems(rp::Update{}, rp::system("zirivirid::perfvis::show_perfvis_window", show_perfvis_window_system));
}

}  // namespace zirivirid::perfvis
