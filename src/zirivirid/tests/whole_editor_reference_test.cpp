// The whole interactive editor in a real window, with the panels' chain,
// boxes, keyframes, scene cameras and a light in two worlds, against its
// stored picture. What changes from run to run is left out by name: the
// HUD is taken away and the Log panel's body (its lines carry the time) is
// masked. After a change of the look the picture is written anew with
//
//   TARQUEN_EDITOR_WRITE_REFERENCE=1 build/src/zirivirid/zirivirid-tests --gtest_filter='WholeEditorReference.*'
//
// (docs/editor.md) and checked by eye before it is committed.

#include "panel_scene.hpp"
#include "shell_fixture.hpp"

#include <tarquen_scene_descriptor/camera.hpp>
#include <tarquen_scene_descriptor/keyframe.hpp>
#include <tarquen_scene_descriptor/visual/light.hpp>

#include <zirivirid/ui/viewer_layout.hpp>

#include <tarquen_editor/editor.hpp>
#include <tarquen_editor/workspace/workspace.hpp>

#include <render_platform/window/update_mode.hpp>
#include <render_platform/window/window_plugin.hpp>
#include <test_support/environment_variable.hpp>
#include <test_support/gui_window.hpp>
#include <test_support/scratch_directory.hpp>
#include <test_support/x11/reference_picture.hpp>
#include <test_support/x11/x11_session.hpp>
#include <test_support/x11/xvfb.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace zirivirid::testing {
namespace {

namespace editor = tarquen_editor;
namespace x11 = test_support::x11;

/// The most a channel may differ from the picture.
constexpr int kTolerance = 8;

const std::filesystem::path kReference = std::filesystem::path(ZIRIVIRID_REFERENCE_DIR) / "whole_editor.png";

/// The panels' world with two keyframes, two scene cameras looking at the
/// chain and a directional light.
rararerud_core::model::Model fixture_model() {
    panel_tsd::World world = panel_world();
    panel_tsd::keyframe::Keyframe rest;
    rest.name = "rest";
    panel_tsd::keyframe::Keyframe raised;
    raised.name = "raised";
    world.keyframes = {rest, raised};
    for (const float x : {-2.0f, 2.0f}) {
        panel_tsd::visual::Camera camera;
        camera.position = Eigen::Vector3f(x, -4.0f, 2.0f);
        world.hierarchy.cameras.push_back(camera);
    }
    rararerud_core::model::Model model = rararerud::compiler::compile_tsd(std::move(world), rararerud::asset::Loader{});
    rararerud::plugins::camera::cameras_mut(model)->system_camera.render_target = rararerud::plugins::camera::WindowTarget{};
    return model;
}

/// The pixels of the pane holding the view titled `title`.
x11::MaskedRect pane_of(const editor::workspace::ViewerWorkspace& workspace, const std::string& title) {
    for (const auto& [held, entry] : workspace.state.titles.entries()) {
        if (held != title || !entry.holder) continue;
        const auto tile = workspace.state.view_tiles.find(*entry.holder);
        if (tile == workspace.state.view_tiles.end()) break;
        const std::optional<editor::workspace::Rect> rect = workspace.tree.rect(tile->second);
        if (!rect) break;
        return {title, static_cast<std::uint32_t>(std::floor(rect->min_x)), static_cast<std::uint32_t>(std::floor(rect->min_y)),
                static_cast<std::uint32_t>(std::ceil(rect->max_x)), static_cast<std::uint32_t>(std::ceil(rect->max_y))};
    }
    ADD_FAILURE() << "no pane shows " << title;
    return {title};
}

TEST(WholeEditorReference, TheInteractiveEditorWithTheFixtureSceneLooksAsStored) {
    x11::process_display();
    vorrik_utils::testing::ScratchDirectory data_home;
    const test_support::ScopedEnvironmentVariable redirect("XDG_DATA_HOME", data_home.path().string());
    const auto session = std::make_unique<x11::X11Session>();
    AppSettings settings;
    settings.title = "whole editor";
    settings.layout = ui::interactive_viewer_layout();
    settings.setup_scene.scene = SceneModel{fixture_model()};
    std::unique_ptr<rp::App> app = ZiriviRid(std::move(settings), std::make_unique<IdleDelegate>()).build();
    // The editor waits for input between frames while paused; the test's
    // frames run at once, the simulation still paused.
    *app->world().resource_mut<render_platform::window::UpdateModes>() = render_platform::window::UpdateModes{};
    app->finish();
    app->update();
    remove_hud(*app);
    world_ext::AppWorldHelper(app->world()).set_system_camera_view(Eigen::Vector3f(1.0f, 0.0f, 0.1f), 3.0f, -30.0f, 60.0f);
    session->move_pointer(1900, 1000);
    for (int frame = 0; frame < 6; ++frame) app->update();

    const editor::Editor& shell = app->world().resource<editor::Editor>();
    ASSERT_TRUE(shell.gui && shell.gui->workspace);
    const std::array<std::uint32_t, 2> size = app->world().resource<render_platform::window::PrimaryWindow>().window().framebuffer_size();
    const std::vector<x11::MaskedRect> masks{pane_of(*shell.gui->workspace, "Log")};
    const x11::ReferenceComparison compared =
        x11::compare_with_reference(session->capture(0, 0, size[0], size[1]), kReference, kTolerance, masks);
    ASSERT_EQ(compared.failure, "");
    if (compared.written) GTEST_SKIP() << "wrote " << kReference;
    EXPECT_EQ(compared.differing, 0u) << "first at " << compared.first;
    EXPECT_EQ(test_support::validation_messages(*app), std::vector<std::string>{});
}

}  // namespace
}  // namespace zirivirid::testing
