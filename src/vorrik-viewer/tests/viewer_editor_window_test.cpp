// The viewer's window on the test's own X server: the simulator's GUI group
// gives it the editor with every panel of the interactive workspace, and a
// caller's layout naming an unknown view is refused before the loop runs.

#include <vorrik_viewer/viewer/launch.hpp>
#include <vorrik_viewer/viewer/viewer_app.hpp>

#include "test_support/simulator/app_fixture.hpp"

#include <zirivirid/app/zirivirid.hpp>
#include <zirivirid/ui/viewer_layout.hpp>

#include <tarquen_editor/editor.hpp>
#include <tarquen_editor/editor_plugin.hpp>
#include <tarquen_editor/editor_toolbar.hpp>
#include <tarquen_editor/view/components.hpp>

#include <render_platform/app/app.hpp>
#include <test_support/environment_variable.hpp>
#include <test_support/scratch_directory.hpp>
#include <test_support/x11/x11_session.hpp>
#include <test_support/x11/xvfb.hpp>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <set>
#include <string>

namespace vorrik_viewer::viewer {
namespace {

namespace rp = render_platform::app;
namespace editor = tarquen_editor;

class ViewerEditorWindow : public ::testing::Test {
protected:
    void SetUp() override {
        test_support::x11::process_display();
        x11_ = std::make_unique<test_support::x11::X11Session>();
    }

    vorrik_utils::testing::ScratchDirectory data_home_;
    // The desktop identity goes into the test's own directory.
    test_support::ScopedEnvironmentVariable redirect_{"XDG_DATA_HOME", data_home_.path().string()};
    std::unique_ptr<test_support::x11::X11Session> x11_;
};

/// The titles of the views the workspace holds, and of those drawn.
struct Titles {
    std::set<std::string> held, drawn;
};

Titles workspace_titles(rp::World& world) {
    const editor::Editor& shell = world.resource<editor::Editor>();
    Titles out;
    if (!shell.gui || !shell.gui->workspace) return out;
    const editor::workspace::WorkspaceState& state = shell.gui->workspace->state;
    for (const auto& [title, entry] : state.titles.entries()) {
        if (entry.holder) out.held.insert(title);
    }
    for (const auto& [id, entity] : state.view_entities) {
        if (!entity || !world.has<editor::view::ViewActive>(*entity)) continue;
        for (const auto& [title, entry] : state.titles.entries()) {
            if (entry.holder == id) out.drawn.insert(title);
        }
    }
    return out;
}

TEST_F(ViewerEditorWindow, ShowsTheSceneTreeScenesAndSimulationPanelsOfTheInteractiveWorkspace) {
    ViewerLaunchOptions options;
    options.model = zirivirid::testing::pendulum();
    std::unique_ptr<rp::App> app =
        zirivirid::app::ZiriviRid(viewer_settings(options, zirivirid::ui::interactive_viewer_layout()),
                                  std::make_unique<ViewerApp>(std::nullopt, std::move(options.model), false))
            .build();
    app->finish();
    for (int frame = 0; frame < 20 && app->world().resource<rararerud::rararerud::RarareRud>().instances.items.empty(); ++frame)
        ASSERT_EQ(app->update_guarded(), std::nullopt);
    for (int frame = 0; frame < 3; ++frame) ASSERT_EQ(app->update_guarded(), std::nullopt);

    const Titles titles = workspace_titles(app->world());
    for (const char* title : {"Scene Hierarchy", "Scenes", "Simulation Flags", "Selection", "Joint", "Files", "Log", "Viewport"})
        EXPECT_TRUE(titles.held.contains(title)) << title;
    EXPECT_EQ(titles.held.size(), 15u);
    EXPECT_TRUE(titles.drawn.contains("Viewport"));
    // The simulation's toolbar group; no help button, since no guide address is configured.
    const auto& toolbar = app->world().resource<editor::toolbar::EditorToolbarRegistry>();
    EXPECT_TRUE(toolbar.contains("scene_controls"));
    EXPECT_FALSE(toolbar.contains("viewer_help"));
    // Paused, not stopped: the step control works from the first frame.
    const editor::Editor& shell = app->world().resource<editor::Editor>();
    EXPECT_EQ(shell.play_state, editor::PlayState::Playing);
    EXPECT_TRUE(shell.paused);
}

TEST_F(ViewerEditorWindow, ACallersLayoutNamingAnUnregisteredViewIsRefusedNamingIt) {
    ViewerLaunchOptions options;
    options.layout = editor::layout::ViewerLayout::horizontal(
        {editor::layout::ViewerLayout::view(editor::layout::ViewDeclaration{
             "Ghost", editor::view::ViewIdentity("test::ghost"), editor::view::ViewId::next(), {}}),
         zirivirid::ui::interactive_viewer_layout()});
    try {
        launch(std::move(options));
        FAIL() << "the layout was taken";
    } catch (const editor::UnregisteredLayoutViewError& error) {
        EXPECT_NE(std::string(error.what()).find("test::ghost"), std::string::npos) << error.what();
    }
}

}  // namespace
}  // namespace vorrik_viewer::viewer
