/*
 * Shows how many constraints the first simulation instance solved, split into equality and
 * unilateral kinds. The totals come from the solve report, and the lines per plug-in come from the
 * separate build report, which may be absent.
 */
#include <zirivirid/ui/label.hpp>
#include <zirivirid/ui/metrics.hpp>

#include <tarquen_editor/add_panel.hpp>

#include <rararerud/rararerud.hpp>
#include <rararerud_core/pipeline/constraints/constraints.hpp>

#include <vorrik_utils/insertion_sort.hpp>
#include <vorrik_utils/small_vector.hpp>

#include <fmt/format.h>
#include <imgui.h>

#include <iterator>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace zirivirid::ui::metrics {

namespace {

namespace rp = render_platform::app;
using rararerud_core::pipeline::constraints::BuildConstraintReport;
using rararerud_core::pipeline::constraints::SolveConstraintsReport;
using Rows = std::unordered_map<std::string, std::uint64_t>;

/// A header whose identity stays while its count changes, over one line per
/// plug-in in name order (the report's map keeps none of its own).
void rows_section(const char* kind, std::uint64_t count, const BuildConstraintReport* report, Rows BuildConstraintReport::*rows) {
    fmt::basic_memory_buffer<char, 64> title;
    // ImGui hashes only the part from "###" on. A kind of "Equality" with count 3 gives
    // "Equality(3)###Equality", displayed as "Equality(3)"; at count 4 the id is the same, so the
    // header stays open.
    fmt::format_to(std::back_inserter(title), "{}({})###{}", kind, count, kind);
    // A format buffer does not end its text with a null character, and ImGui reads a C string.
    title.push_back('\0');
    // The header comes first in the test, so it and its count are drawn even when there is no
    // build report.
    if (!ImGui::CollapsingHeader(title.data()) || report == nullptr) return;
    vorrik_utils::SmallVector<std::pair<std::string_view, std::uint64_t>, 16> sorted;
    // The views point at the map's keys, so the report must stay unchanged until the lines are
    // drawn. The member pointer picks which of the report's two maps is read.
    for (const auto& [plugin, built] : report->*rows) sorted.push_back({plugin, built});
    vorrik_utils::insertion_sort(sorted, [](const auto& row) { return row.first; });
    for (const auto& [plugin, built] : sorted) label("{} = {}", plugin, built);
}

}  // namespace

void MetricsInspector::on_register(rp::App& app) const {
    tarquen_editor::add_panel::register_add_panel<MetricsInspector>(app, kTitle, false);
}

void MetricsInspector::draw(tarquen_editor::view::ViewContext& context) const {
    const auto& sim = context.world.resource<rararerud::rararerud::RarareRud>();
    if (sim.instances.items.empty()) return;
    const auto& state = sim.instances.items.front().state.components;
    // Without a solve report there are no totals, so the panel stays empty; a missing build report
    // only leaves out the plug-in lines.
    const auto* solve = state.find<SolveConstraintsReport>();
    if (solve == nullptr) return;
    const auto* built = state.find<BuildConstraintReport>();
    if (!ImGui::CollapsingHeader("ImplicitConstraints")) return;
    label("Num Constraint Islands {}", solve->num_islands);
    label("Max Island Constraints: {}", solve->max_island_constraints);
    // Nothing returns between this and Unindent, which keeps the indentation balanced for whatever
    // is drawn next.
    ImGui::Indent();
    rows_section("Equality", solve->num_equality, built, &BuildConstraintReport::equality_rows);
    rows_section("Unilateral", solve->num_unilateral, built, &BuildConstraintReport::unilateral_rows);
    ImGui::Unindent();
}

}  // namespace zirivirid::ui::metrics
