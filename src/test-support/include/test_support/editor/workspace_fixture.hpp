#pragma once

// An application with the fifteen view types of the simulator's layouts
// registered as stand-ins, the view and viewport components known to its
// type registry, and the two layouts of the simulator built from them.

#include "test_support/editor/test_views.hpp"

#include <tarquen_editor/layout.hpp>
#include <tarquen_editor/view/components.hpp>
#include <tarquen_editor/view/registry.hpp>
#include <tarquen_editor/viewport.hpp>
#include <tarquen_editor/workspace/workspace.hpp>

#include <render_platform/app/app.hpp>
#include <render_platform/app/type_registry.hpp>

#include <utility>
#include <vector>

namespace tarquen_editor::testing {

using ViewportView = TableView<0>;
using LogView = TableView<1>;
using Selection = TableView<2>;
using Scenes = TableView<3>;
using Joint = TableView<4>;
using Actuator = TableView<5>;
using Sensors = TableView<6>;
using Dof = TableView<7>;
using Gizmos = TableView<8>;
using SimulationFlags = TableView<9>;
using Statistics = TableView<10>;
using Metrics = TableView<11>;
using Contacts = TableView<12>;
using Files = TableView<13>;
using SceneHierarchy = TableView<14>;

/// Registers rows 1 to N of the table.
template <std::size_t... I>
void register_views(render_platform::app::App& app, std::index_sequence<I...>) {
    (view::register_view<TableView<I + 1>>(app), ...);
}

struct WorkspaceApp {
    /// Without the stand-in viewport, a test registers the real one.
    explicit WorkspaceApp(bool stand_in_viewport = true) {
        if (stand_in_viewport) view::register_view<ViewportView>(app);
        register_views(app, std::make_index_sequence<14>());
        render_platform::app::TypeRegistry types;
        view::register_view_components(types);
        viewport::register_viewport_components(types);
        app.insert_resource(types);
    }
    render_platform::app::World& world() { return app.world(); }
    std::size_t alive() { return world().entities().alive_count(); }

    render_platform::app::App app;
};

/// The id of a view leaf.
inline view::ViewId id_of(const layout::ViewerLayout& leaf) { return leaf.root->declaration()->id; }

/// A viewport leaf: its entity carries `ViewportState`.
inline layout::ViewerLayout viewport_leaf() {
    return layout::builder<ViewportView>().with_component(viewport::ViewportState{}).build();
}

/// Horizontal[ Vertical[ viewport, Tabs(bottom) ], Vertical(right) ], the
/// viewport made after the given leaves; empty lists leave their node out.
inline layout::ViewerLayout viewer_layout(std::vector<layout::ViewerLayout> bottom,
                                          std::vector<layout::ViewerLayout> right) {
    using layout::ViewerLayout;
    std::vector<ViewerLayout> left{viewport_leaf()};
    if (!bottom.empty()) left.push_back(ViewerLayout::tabs(std::move(bottom)));
    std::vector<ViewerLayout> columns{ViewerLayout::vertical(std::move(left))};
    if (!right.empty()) columns.push_back(ViewerLayout::vertical(std::move(right)));
    return ViewerLayout::horizontal(std::move(columns));
}

inline layout::ViewerLayout default_layout() {
    using layout::new_view;
    using layout::ViewerLayout;
    ViewerLayout log = new_view<LogView>();
    ViewerLayout joint = new_view<Joint>();
    ViewerLayout sensors = new_view<Sensors>();
    ViewerLayout actuator = new_view<Actuator>();
    ViewerLayout dof = new_view<Dof>();
    ViewerLayout metrics = new_view<Metrics>();
    ViewerLayout built = viewer_layout(
        {log}, {ViewerLayout::tabs({joint, sensors}), actuator, ViewerLayout::tabs({dof, metrics})});
    built.options.arrange_camera_viewports = true;
    return built;
}

inline layout::ViewerLayout interactive_layout() {
    using layout::new_view;
    using layout::ViewerLayout;
    std::vector<ViewerLayout> bottom{new_view<LogView>(), new_view<Files>()};
    std::vector<ViewerLayout> first{new_view<Joint>(), new_view<Selection>(), new_view<SceneHierarchy>(),
                                    new_view<Dof>(),   new_view<Sensors>(),   new_view<Contacts>()};
    std::vector<ViewerLayout> second{new_view<Actuator>(),        new_view<Scenes>(),     new_view<Gizmos>(),
                                     new_view<SimulationFlags>(), new_view<Statistics>(), new_view<Metrics>()};
    ViewerLayout built = viewer_layout(
        std::move(bottom), {ViewerLayout::tabs(std::move(first)), ViewerLayout::tabs(std::move(second))});
    built.options.arrange_camera_viewports = true;
    return built;
}

}  // namespace tarquen_editor::testing
