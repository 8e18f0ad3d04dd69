#pragma once

// What one "Link[{}]" section of the "Panic Analysis" window holds: the
// link's grid, and the numbered list of its geometries.

#include <rararerud_hl/model/viewer.hpp>

#include <cstddef>

namespace zirivirid::analyzer {
struct Analysis;
}

namespace zirivirid::ui::panic_rows {

/// A striped two-column grid under the link's index holding the analyser's
/// rows; "link {} is not in the current model" for an index the model lacks
/// (a report kept from a model that was since replaced).
void draw_issue_section(const analyzer::Analysis& analysis, const rararerud_hl::model::viewer::SceneTreeViewer& viewer,
                        std::size_t link, bool large_dof_velocity);

/// One label "[p]name" per geometry of the link, p its position in the
/// link's list; "<unnamed>" stands for a missing name.
void draw_geometry_list(const rararerud_hl::model::viewer::LinkView& link, const rararerud_hl::model::viewer::SceneTreeViewer& viewer);

}  // namespace zirivirid::ui::panic_rows
