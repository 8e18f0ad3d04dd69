// The interactive layout opened by the GUI group in a real window: every
// panel is materialized under its title and the first tab of each group is
// drawn.

#include "test_support/simulator/panel_scene.hpp"

#include <zirivirid/ui/gui_plugins.hpp>
#include <zirivirid/ui/viewer_layout.hpp>
#include <zirivirid/update/simulate.hpp>

#include <tarquen_editor/editor.hpp>
#include <tarquen_editor/layout.hpp>
#include <tarquen_editor/view/components.hpp>

#include <render_platform/app/app.hpp>
#include <test_support/gui_window.hpp>
#include <test_support/x11/x11_session.hpp>
#include <test_support/x11/xvfb.hpp>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace zirivirid::testing {
namespace {

namespace editor = tarquen_editor;

TEST(InteractiveLayoutWindow, EveryPanelIsPlacedAndEachTabGroupDrawsItsFirstTab) {
    test_support::x11::process_display();
    // The session is declared before the app, so it is destroyed after it and outlives the window
    // that the app opened on the same display.
    const auto x11 = std::make_unique<test_support::x11::X11Session>();
    rp::App app;
    test_support::add_gui_window(app, 640, 400);
    app.add_plugins(update::MultibodySimulatePlugin{});
    app.world().insert_resource(testing::panel_simulation(1));
    ui::MultibodyGuiPlugins group;
    group.layout = ui::interactive_viewer_layout();
    app.add_plugins(std::move(group));
    app.finish();
    // Several frames pass before the state is read, so that the layout can open and its panels can
    // be spawned; the first frame that reports anything ends the test.
    for (int i = 0; i < 10; ++i) ASSERT_EQ(app.update_guarded(), std::nullopt);

    const editor::Editor& shell = app.world().resource<editor::Editor>();
    // Both are checked before use, as the next line reads through them.
    ASSERT_TRUE(shell.gui && shell.gui->workspace);
    const editor::workspace::WorkspaceState& state = shell.gui->workspace->state;
    std::set<std::string> titles;
    for (const auto& [title, entry] : state.titles.entries()) {
        // A title with no holder is known to the workspace but placed nowhere, so it is left out.
        if (entry.holder) titles.insert(title);
    }
    EXPECT_EQ(titles, (std::set<std::string>{"Viewport", "Log", "Files", "Joint", "Selection", "Scene Hierarchy", "Dof",
                                             "Sensors", "Contacts", "Actuator", "Scenes", "Gizmos", "Simulation Flags",
                                             "Statistics", "Metrics"}));
    std::set<std::string> drawn;
    for (const auto& [id, entity] : state.view_entities) {
        // An active view leads back to its title through the holder id. Four of the fifteen placed
        // panels are active, one for each tab group; the others wait behind them as tabs.
        if (entity && app.world().has<editor::view::ViewActive>(*entity)) {
            for (const auto& [title, entry] : state.titles.entries()) {
                if (entry.holder == id) drawn.insert(title);
            }
        }
    }
    EXPECT_EQ(drawn, (std::set<std::string>{"Viewport", "Log", "Joint", "Actuator"}));
    EXPECT_EQ(test_support::validation_messages(app), std::vector<std::string>{});
}

}  // namespace
}  // namespace zirivirid::testing
