#include <zirivirid/ui/metrics.hpp>

#include <tarquen_editor/add_panel.hpp>

#include <rararerud/rararerud.hpp>
#include <rararerud_core/pipeline/constraints/constraints.hpp>

#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace zirivirid::ui::metrics {

namespace {

namespace rp = render_platform::app;
using rararerud_core::pipeline::constraints::BuildConstraintReport;
using rararerud_core::pipeline::constraints::SolveConstraintsReport;
using Rows = std::unordered_map<std::string, std::uint64_t>;

void text(const std::string& line) { ImGui::TextUnformatted(line.c_str(), line.c_str() + line.size()); }

/// A header whose identity stays while its count changes, over one line per
/// plug-in in name order (the report's map keeps none of its own).
void rows_section(const char* kind, std::uint64_t count, const BuildConstraintReport* report, Rows BuildConstraintReport::*rows) {
    const std::string title = fmt::format("{}({})###{}", kind, count, kind);
    if (!ImGui::CollapsingHeader(title.c_str()) || report == nullptr) return;
    std::vector<std::pair<std::string_view, std::uint64_t>> sorted((report->*rows).begin(), (report->*rows).end());
    std::sort(sorted.begin(), sorted.end());
    for (const auto& [plugin, built] : sorted) text(fmt::format("{} = {}", plugin, built));
}

}  // namespace

void MetricsInspector::on_register(rp::App& app) const {
    tarquen_editor::add_panel::register_add_panel<MetricsInspector>(app, kTitle, false);
}

void MetricsInspector::draw(tarquen_editor::view::ViewContext& context) const {
    const auto& sim = context.world.resource<rararerud::rararerud::RarareRud>();
    if (sim.instances.items.empty()) return;
    const auto& state = sim.instances.items.front().state.components;
    const auto* solve = state.find<SolveConstraintsReport>();
    if (solve == nullptr) return;
    const auto* built = state.find<BuildConstraintReport>();
    if (!ImGui::CollapsingHeader("ImplicitConstraints")) return;
    text(fmt::format("Num Constraint Islands {}", solve->num_islands));
    text(fmt::format("Max Island Constraints: {}", solve->max_island_constraints));
    ImGui::Indent();
    rows_section("Equality", solve->num_equality, built, &BuildConstraintReport::equality_rows);
    rows_section("Unilateral", solve->num_unilateral, built, &BuildConstraintReport::unilateral_rows);
    ImGui::Unindent();
}

}  // namespace zirivirid::ui::metrics
