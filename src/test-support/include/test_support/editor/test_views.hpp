/*
 * Turns a constant table of view names into distinct view types, one for each row index used. A
 * type reads its identity and title from its row at compile time, and on registration passes the
 * title and the multiple-instance flag to the add panel.
 */
#pragma once

// Stateless view types for the tests: the sixteen identities and titles of
// the simulator's views, each registering its add-panel entry.

#include <tarquen_editor/add_panel.hpp>
#include <tarquen_editor/view/view.hpp>

#include <array>
#include <cstddef>
#include <string_view>

namespace tarquen_editor::testing {

struct ViewName {
    std::string_view identity;
    std::string_view title;
    bool allow_multiple;
};

// Row order matters: code names these types by index, as in TableView<0> for the viewport, so new
// rows belong at the end. Identities are unique but titles are not: rows 8 and 15 are both
// "Gizmos".
inline constexpr std::array<ViewName, 16> kViewNames{{
    {"builtin::viewport", "Viewport", true},
    {"builtin::log", "Log", false},
    {"vorrik::selection", "Selection", false},
    {"vorrik::scenes", "Scenes", false},
    {"vorrik::joint", "Joint", false},
    {"vorrik::actuator", "Actuator", false},
    {"vorrik::sensors", "Sensors", false},
    {"vorrik::dof", "Dof", false},
    {"vorrik::gizmos", "Gizmos", false},
    {"vorrik::simulation_flags", "Simulation Flags", false},
    {"vorrik::statistics", "Statistics", false},
    {"vorrik::metrics", "Metrics", false},
    {"vorrik::contacts", "Contacts", false},
    {"vorrik::files", "Files", false},
    {"vorrik::scene_tree", "Scene Hierarchy", false},
    {"vorrik-render::gizmos", "Gizmos", false},
}};

/// The view type of row N of `kViewNames`.
template <std::size_t N>
class TableView final : public view::View {
public:
    static constexpr std::string_view kIdentity = kViewNames[N].identity;
    static constexpr std::string_view kTitle = kViewNames[N].title;

    // Passes its own type along, so the panel entry is tied to this row's view.
    void on_register(render_platform::app::App& app) const override {
        add_panel::register_add_panel<TableView>(app, kTitle, kViewNames[N].allow_multiple);
    }
    void draw(view::ViewContext&) const override {}
};

}  // namespace tarquen_editor::testing
