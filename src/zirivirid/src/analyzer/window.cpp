/*
 * Keeps the analysis of a panic and shows it in a GUI window until the user closes it. The
 * observer `obs_panic` fills the `AnalysisReport` resource, and the Update system `analyze_window`
 * draws from it while it holds an analysis. Closing the window clears the resource, which stops
 * the drawing until another panic fills it. The window is placed so that it stays clear of the HUD
 * where there is room.
 */
#include <zirivirid/analyzer/analyzer.hpp>

#include <zirivirid/event.hpp>
#include <zirivirid/hud/hud.hpp>
#include <zirivirid/ui/gui_text.hpp>
#include <zirivirid/ui/panic_rows.hpp>

#include <rararerud_hl/model/viewer.hpp>
#include <render_platform/app/observer.hpp>
#include <render_platform/app/system_param.hpp>
#include <render_platform/window/gui_plugin.hpp>

#include <vorrik_utils/format.hpp>

#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>
#include <cfloat>

namespace zirivirid::analyzer {

namespace {

namespace rp = render_platform::app;
using Sim = rararerud::rararerud::RarareRud;

const ImVec4 kRed(1.0f, 0.0f, 0.0f, 1.0f);

// Needs an open table with at least two columns. It leaves the cursor in the second one, so
// whatever the caller draws next becomes the row's value.
void label_row(const char* name) {
    ImGui::TableNextRow();
    ImGui::TableSetColumnIndex(0);
    ImGui::TextUnformatted(name);
    ImGui::TableSetColumnIndex(1);
}

// The link index in the label also keeps the ImGui IDs of the headers apart, so each one folds on
// its own.
void link_entry(const Analysis& analysis, const rararerud_hl::model::viewer::SceneTreeViewer& viewer, std::size_t link, bool large) {
    if (!ImGui::CollapsingHeader(fmt::format("Link[{}]", link).c_str(), ImGuiTreeNodeFlags_DefaultOpen)) return;
    ui::panic_rows::draw_issue_section(analysis, viewer, link, large);
}

// When there is no model or instance to analyze, an earlier report stays as it was; otherwise the
// new one replaces it, message included.
void obs_panic(rp::Trigger<event::PanicEvent> panic, rp::Res<Sim> sim, rp::ResMut<AnalysisReport> report) {
    if (auto analysis = analyze(*sim)) {
        analysis->message = panic.event().message;
        report->analysis = std::move(analysis);
    }
}

void analyze_window(rp::World& world) {
    if (!world.contains_resource<render_platform::window::Gui>() || !world.resource<AnalysisReport>().analysis) return;
    std::optional<widget::GuiRect> hud;
    // `drawn_rect` works only inside a GUI frame, so this comes after the check for `Gui`. With no
    // HUD entity, or several, nothing is kept clear.
    if (auto entity = world.query<rp::Entity, rp::With<hud::Hud>>().single()) hud = widget::drawn_rect(world, *entity);
    show_analysis_window(world.resource<Sim>(), *world.resource_mut<AnalysisReport>(), hud);
}

constexpr float kMargin = 20.0f;
// Below the title bar and a tab bar.
constexpr float kTop = 70.0f;
constexpr float kLeastHeight = 120.0f;
// The label column holds the longest label; the values get twice its width.
constexpr const char* kLongestLabel = "Large DOF Velocity";

}  // namespace

void draw_issue_grid_body(const Analysis& analysis, const rararerud_hl::model::viewer::LinkView& link,
                          const rararerud_hl::model::viewer::SceneTreeViewer& viewer, bool large_dof_velocity) {
    // Expects the caller to have opened the two-column table. The velocity row appears only for a
    // link flagged as large.
    const auto& record = link.link();
    label_row("Name");
    ImGui::TextUnformatted(record.name ? record.name->c_str() : "<unnamed>");
    label_row("Geoms");
    // `TreePop` belongs inside the branch: ImGui pushes a tree level only when `TreeNode` returns
    // true.
    if (ImGui::TreeNode(fmt::format("List[{}]", record.geoms.size()).c_str())) {
        ui::panic_rows::draw_geometry_list(link, viewer);
        ImGui::TreePop();
    }
    if (large_dof_velocity) {
        label_row("Large DOF Velocity");
        ImGui::PushStyleColor(ImGuiCol_Text, kRed);
        // The text goes through "%s" so that it is never read as a format string.
        ImGui::TextWrapped("%s", vorrik_utils::format::list(link_dof_velocities(analysis, viewer, link.index()), vorrik_utils::format::debug_f32).c_str());
        ImGui::PopStyleColor();
    }
}

WindowPlace analysis_window_place(const Eigen::Vector2f& display_min, const Eigen::Vector2f& display_max, float width,
                                  const std::optional<widget::GuiRect>& keep_clear) {
    // At the top right: the HUD grows from the left as its lines lengthen.
    const float room = display_max.x() - display_min.x() - 2.0f * kMargin;
    // Narrow displays shrink the window instead of pushing it off the left edge: 300 pixels leave
    // a room of 260, so a wanted width of 400 becomes 260 at x = 20. The outer `max` keeps the
    // width from going negative.
    const float shown = std::max(std::min(width, room), 0.0f);
    WindowPlace place{Eigen::Vector2f(display_max.x() - kMargin - shown, display_min.y() + kTop), shown, 0.0f};
    // On a 1280 by 720 display at the origin, a width of 400 puts the window at (860, 70) with a
    // height of up to 630.
    place.max_height = std::max(display_max.y() - place.position.y() - kMargin, kLeastHeight);
    // Only a window that comes within the margin of the HUD's right edge is shortened. With the
    // window at x = 860, a HUD ending at 850 counts, since 860 < 870; if its top is at 500, the
    // height drops to 500 - 20 - 70 = 410. `kLeastHeight` still holds when the HUD sits higher.
    if (keep_clear && place.position.x() < keep_clear->max.x() + kMargin)
        place.max_height = std::max(keep_clear->min.y() - kMargin - place.position.y(), kLeastHeight);
    return place;
}

void show_analysis_window(const Sim& sim, AnalysisReport& report, const std::optional<widget::GuiRect>& keep_clear) {
    if (!report.analysis || !sim.model() || sim.instances.items.empty()) return;
    const rararerud_hl::model::viewer::SceneTreeViewer viewer(*sim.model());
    bool open = true;
    const ImGuiStyle& style = ImGui::GetStyle();
    // Measured on every call, so the width follows the current font and style. A label column of
    // 150 with a window padding of 8 asks for 3 * 150 + 16 = 466.
    const float label = ImGui::CalcTextSize(kLongestLabel).x + 2.0f * style.CellPadding.x;
    const ImGuiViewport& display = *ImGui::GetMainViewport();
    const WindowPlace place =
        analysis_window_place(Eigen::Vector2f(display.Pos.x, display.Pos.y),
                              Eigen::Vector2f(display.Pos.x + display.Size.x, display.Pos.y + display.Size.y),
                              3.0f * label + 2.0f * style.WindowPadding.x, keep_clear);
    // Position and size are set only when the window appears, so the user can move and resize it
    // afterwards. The height of 0 lets ImGui fit the content, up to the constraint below, which is
    // applied on every call.
    ImGui::SetNextWindowPos(ImVec2(place.position.x(), place.position.y()), ImGuiCond_Appearing);
    ImGui::SetNextWindowSize(ImVec2(place.width, 0.0f), ImGuiCond_Appearing);
    ImGui::SetNextWindowSizeConstraints(ImVec2(0.0f, 0.0f), ImVec2(FLT_MAX, place.max_height));
    if (ImGui::Begin("Panic Analysis", &open)) {
        // The failure's own words first: they name the DOF and the likely cause.
        if (!report.analysis->message.empty()) ImGui::TextWrapped("%s", report.analysis->message.c_str());
        ImGui::TextUnformatted("Potential issues detected:");
        const ui::BodyTextScope body_text;
        for (const auto& [link, large] : report.analysis->links) link_entry(*report.analysis, viewer, link, large);
        // Suspicious velocities no link drives are listed, not dropped.
        for (const std::uint64_t dof : report.analysis->unowned_dofs) ImGui::TextColored(kRed, "DOF[%llu] (no link)", static_cast<unsigned long long>(dof));
    }
    // `End` has to run even when `Begin` returns false for a collapsed window, so it stays outside
    // the branch.
    ImGui::End();
    // Cleared last, because the loops above still read the analysis in the frame where the close
    // button is pressed.
    if (!open) report.analysis.reset();
}

void PanicAnalyzerPlugin::build(rp::App& app) {
    app.add_observer(rp::observer("zirivirid::analyzer::obs_panic", obs_panic));
    app.init_resource<AnalysisReport>();
    app.add_systems(rp::Update{}, rp::system("zirivirid::analyzer::analyze_window", analyze_window));
}

}  // namespace zirivirid::analyzer
