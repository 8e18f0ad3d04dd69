// The whole interactive editor in a real window, with the panels' chain,
// boxes, keyframes and scene cameras, against its stored picture. What
// changes from run to run is left out by name: the HUD (its frame rate) is
// taken away and the Log panel's pane (its lines depend on what was logged)
// is masked; the simulation stays paused. After a change of the look the picture is written anew with
//
//   TARQUEN_EDITOR_WRITE_REFERENCE=1 build/src/zirivirid/zirivirid-tests --gtest_filter='WholeEditorReference.*'
//
// (docs/editor.md) and checked by eye before it is committed.

#include "test_support/simulator/panel_scene.hpp"
#include "test_support/simulator/shell_fixture.hpp"

#include <tarquen_scene_descriptor/camera.hpp>
#include <tarquen_scene_descriptor/keyframe.hpp>

#include <zirivirid/ui/camera.hpp>
#include <zirivirid/ui/viewer_layout.hpp>

#include <tarquen_editor/editor.hpp>
#include <tarquen_editor/editor_gui.hpp>
#include <tarquen_editor/editor_style.hpp>
#include <tarquen_editor/viewport.hpp>
#include <tarquen_editor/viewport_view.hpp>
#include <tarquen_editor/workspace/commands.hpp>
#include <tarquen_editor/workspace/workspace.hpp>

#include <render_platform/window/update_mode.hpp>
#include <render_platform/window/wake.hpp>
#include <render_platform/window/window_plugin.hpp>
#include <test_support/environment_variable.hpp>
#include <test_support/gui_window.hpp>
#include <test_support/scratch_directory.hpp>
#include <test_support/x11/reference_picture.hpp>
#include <test_support/x11/x11_session.hpp>
#include <test_support/x11/xvfb.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace zirivirid::testing {
namespace {

namespace editor = tarquen_editor;
namespace x11 = test_support::x11;

/// The most a channel may differ from the picture.
constexpr int kTolerance = 8;

const std::filesystem::path kReference = std::filesystem::path(ZIRIVIRID_REFERENCE_DIR) / "whole_editor.png";

/// The panels' world with two keyframes and two named scene cameras
/// looking down.
rararerud_core::model::Model fixture_model() {
    panel_tsd::World world = panel_world();
    panel_tsd::keyframe::Keyframe rest;
    rest.name = "rest";
    panel_tsd::keyframe::Keyframe raised;
    raised.name = "raised";
    world.keyframes = {rest, raised};
    for (const auto& [name, x] : {std::pair{"left", -1.0f}, std::pair{"right", 2.0f}}) {
        panel_tsd::visual::Camera camera;
        camera.name = name;
        camera.position = Eigen::Vector3f(x, -1.0f, 2.0f);
        world.hierarchy.cameras.push_back(camera);
    }
    rararerud_core::model::Model model = compile(std::move(world));
    rararerud::plugins::camera::cameras_mut(model)->system_camera.render_target = rararerud::plugins::camera::WindowTarget{};
    return model;
}

/// The pixels of the pane holding the view titled `title`, once the
/// workspace has laid it out.
std::optional<x11::MaskedRect> pane_of(const editor::workspace::ViewerWorkspace& workspace, const std::string& title) {
    const auto entry = workspace.state.titles.entries().find(title);
    if (entry == workspace.state.titles.entries().end() || !entry->second.holder) return std::nullopt;
    const auto tile = workspace.state.view_tiles.find(*entry->second.holder);
    if (tile == workspace.state.view_tiles.end()) return std::nullopt;
    const std::optional<editor::workspace::Rect> rect = workspace.tree.rect(tile->second);
    if (!rect) return std::nullopt;
    return x11::MaskedRect{title, static_cast<std::uint32_t>(std::floor(rect->min_x)), static_cast<std::uint32_t>(std::floor(rect->min_y)),
                           static_cast<std::uint32_t>(std::ceil(rect->max_x)), static_cast<std::uint32_t>(std::ceil(rect->max_y))};
}

/// The windowed shell with the interactive layout and the fixture, paused,
/// the system camera framing the boxes, the pointer off the window.
class WholeEditor : public ::testing::Test {
protected:
    void SetUp() override {
        x11::process_display();
        redirect.emplace("XDG_DATA_HOME", data_home.path().string());
        session = std::make_unique<x11::X11Session>();
        AppSettings settings;
        settings.title = "whole editor";
        settings.layout = ui::interactive_viewer_layout();
        settings.setup_scene.scene = SceneModel{fixture_model()};
        app = ZiriviRid(std::move(settings), std::make_unique<IdleDelegate>()).build();
        // The editor waits for input between frames while paused; the test's
        // frames run at once, the simulation still paused.
        *world().resource_mut<render_platform::window::UpdateModes>() = render_platform::window::UpdateModes{};
        app->finish();
        app->update();
        remove_hud(*app);
        world_ext::AppWorldHelper(world()).set_system_camera_view(Eigen::Vector3f(1.0f, 0.0f, 0.1f), 3.0f, -30.0f, 60.0f);
        session->move_pointer(1900, 1000);
        for (int frame = 0; frame < 6; ++frame) app->update();
    }

    rp::World& world() { return app->world(); }
    editor::workspace::ViewerWorkspace& workspace() {
        editor::Editor& shell = *world().resource_mut<editor::Editor>();
        EXPECT_TRUE(shell.gui && shell.gui->workspace);
        return *shell.gui->workspace;
    }
    x11::RootCapture screen() {
        const std::array<std::uint32_t, 2> size = world().resource<render_platform::window::PrimaryWindow>().window().framebuffer_size();
        return session->capture(0, 0, size[0], size[1]);
    }

    vorrik_utils::testing::ScratchDirectory data_home;
    std::optional<test_support::ScopedEnvironmentVariable> redirect;
    std::unique_ptr<x11::X11Session> session;
    std::unique_ptr<rp::App> app;
};

class WholeEditorReference : public WholeEditor {};

TEST_F(WholeEditorReference, TheInteractiveEditorWithTheFixtureSceneLooksAsStored) {
    const std::optional<x11::MaskedRect> log = pane_of(workspace(), "Log");
    ASSERT_TRUE(log.has_value());
    const x11::ReferenceComparison compared = x11::compare_with_reference(screen(), kReference, kTolerance, {*log});
    ASSERT_EQ(compared.failure, "");
    if (compared.written) GTEST_SKIP() << "wrote " << kReference;
    EXPECT_EQ(compared.differing, 0u) << "first at " << compared.first;
    EXPECT_EQ(test_support::validation_messages(*app), std::vector<std::string>{});
}

/// The share of the rectangle's pixels whose every channel is above 200.
double bright_share(const x11::RootCapture& shot, Eigen::Vector2i min, Eigen::Vector2i max) {
    std::size_t bright = 0;
    for (int y = min.y(); y < max.y(); ++y) {
        for (int x = min.x(); x < max.x(); ++x) {
            const std::uint8_t* p = shot.pixel(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
            bright += p[0] > 200 && p[1] > 200 && p[2] > 200 ? 1 : 0;
        }
    }
    return static_cast<double>(bright) / static_cast<double>((max - min).prod());
}

class WholeEditorNewViewport : public WholeEditor {};

// "Show in New Viewport" queues this command; the camera draws into the
// tile it opens from the first frame the tile is there.
TEST_F(WholeEditorNewViewport, ACameraShownBesideTheViewportDrawsIntoItsTileInTheFrameTheTileAppears) {
    std::optional<rp::Entity> scene_camera;
    for (const ui::camera::AvailableCamera& camera : ui::camera::available_cameras(world())) {
        if (!scene_camera && camera.label == "left") scene_camera = camera.entity;
    }
    ASSERT_TRUE(scene_camera.has_value());
    std::set<std::string> titles;
    for (const auto& [title, entry] : workspace().state.titles.entries()) {
        if (entry.holder) titles.insert(title);
    }
    const std::optional<editor::view::ViewId> viewport = workspace().state.titles.entries().at("Viewport").holder;
    ASSERT_TRUE(viewport.has_value());
    const editor::layout::ViewerLayout shown = editor::viewport::Viewport::builder()
                                                   .with_component(editor::viewport::ViewportCameraBinding{editor::viewport::Direct{*scene_camera}})
                                                   .build();
    ASSERT_TRUE(world().resource_mut<editor::ViewerCommands>()->show_at(
        shown, editor::workspace::DockTarget{editor::workspace::DockTarget::SiblingOf{*viewport}}));

    for (int frame = 0; frame < 4; ++frame) {
        app->update();
        std::optional<x11::MaskedRect> opened;
        for (const auto& [title, entry] : workspace().state.titles.entries()) {
            if (entry.holder && !titles.contains(title)) opened = pane_of(workspace(), title);
        }
        if (!opened) continue;
        EXPECT_EQ(frame, 0) << "the command waited a frame";
        // In that same frame the camera is active, its viewport the tile's body.
        const rr::Camera& camera = *world().get<rr::Camera>(*scene_camera);
        EXPECT_TRUE(camera.is_active);
        ASSERT_TRUE(camera.viewport.has_value()) << opened->name;
        const Eigen::Vector2i min = camera.viewport->physical_position.cast<int>();
        const Eigen::Vector2i max = min + camera.viewport->physical_size.cast<int>();
        EXPECT_GE(min.x(), int(opened->min_x));
        EXPECT_GE(min.y(), int(opened->min_y));
        EXPECT_LE(max.x(), int(opened->max_x));
        EXPECT_LE(max.y(), int(opened->max_y));
        EXPECT_GE((max - min).prod(), 19 * int((opened->max_x - opened->min_x) * (opened->max_y - opened->min_y)) / 20);
        // It looks straight down at the white plane: the tile is white under
        // the toolbar, not what the window held there before.
        EXPECT_GT(bright_share(screen(), Eigen::Vector2i(min.x(), min.y() + 64), max), 0.95) << opened->name;
        EXPECT_EQ(test_support::validation_messages(*app), std::vector<std::string>{});
        return;
    }
    FAIL() << "no new viewport within 4 frames";
}

/// Runs one frame and tells whether its wait for input ended by itself
/// within the bound; past it, a helper thread wakes the loop so the test
/// goes on.
bool frame_woken_within(rp::App& app, std::chrono::seconds bound) {
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    bool nudged = false;
    std::thread watchdog([&] {
        std::unique_lock lock(mutex);
        if (!finished.wait_for(lock, bound, [&] { return done; })) {
            nudged = true;
            render_platform::window::wake_event_loop();
        }
    });
    app.update();
    {
        const std::lock_guard lock(mutex);
        done = true;
    }
    finished.notify_one();
    watchdog.join();
    return !nudged;
}

class WholeEditorPaused : public WholeEditor {};

// Paused, the editor waits for input between frames; a tab dropped into
// another group shows there in the next frame, with no input after the
// release. The hour-long wait makes the window's own timed redraw no help.
TEST_F(WholeEditorPaused, ATabDroppedIntoAnotherGroupShowsThereWithoutFurtherInput) {
    namespace window = render_platform::window;
    const editor::workspace::TileId log = workspace().state.view_tiles.at(*workspace().state.titles.entries().at("Log").holder);
    const editor::workspace::TileId joint = workspace().state.view_tiles.at(*workspace().state.titles.entries().at("Joint").holder);
    const editor::workspace::TileId source = *workspace().tree.parent_of(log);
    const editor::workspace::TileId target = *workspace().tree.parent_of(joint);
    ASSERT_NE(source, target);
    const editor::workspace::Rect from = *workspace().tree.rect(source);
    const editor::workspace::Rect to = *workspace().tree.rect(target);
    const float strip = world().resource<editor::EditorStyle>().tab_strip_height;
    // Both groups' tab strips: the one the tab leaves and the one it joins.
    const std::vector<x11::MaskedRect> strips{
        {"left group", static_cast<std::uint32_t>(from.min_x), static_cast<std::uint32_t>(from.min_y),
         static_cast<std::uint32_t>(from.max_x), static_cast<std::uint32_t>(from.min_y + strip)},
        {"joined group", static_cast<std::uint32_t>(to.min_x), static_cast<std::uint32_t>(to.min_y),
         static_cast<std::uint32_t>(to.max_x), static_cast<std::uint32_t>(to.min_y + strip)}};
    // Tab titles are the strips' bright pixels; hover and focus shades stay darker.
    const auto titles = [](const x11::RootCapture& shot, const x11::MaskedRect& r) {
        std::vector<bool> bright;
        for (std::uint32_t y = r.min_y; y < r.max_y; ++y) {
            for (std::uint32_t x = r.min_x; x < r.max_x; ++x) {
                const std::uint8_t* p = shot.pixel(x, y);
                bright.push_back(p[0] > 180 && p[1] > 180 && p[2] > 180);
            }
        }
        return bright;
    };
    const auto title_pixels_differing = [&](const x11::RootCapture& a, const x11::RootCapture& b) {
        std::size_t differing = 0;
        for (const x11::MaskedRect& r : strips) {
            const std::vector<bool> in_a = titles(a, r);
            const std::vector<bool> in_b = titles(b, r);
            for (std::size_t i = 0; i < in_a.size(); ++i) differing += in_a[i] != in_b[i] ? 1 : 0;
        }
        return differing;
    };
    const auto title_pixels = [&](const x11::RootCapture& shot) {
        std::size_t count = 0;
        for (const x11::MaskedRect& r : strips) {
            for (const bool bright : titles(shot, r)) count += bright ? 1 : 0;
        }
        return count;
    };
    const x11::RootCapture before = screen();

    // The drag runs frame by frame; its release is the last input.
    const float bar = from.min_y + strip * 0.5f;
    session->move_pointer(static_cast<int>(from.min_x + 10.0f), static_cast<int>(bar));
    for (int frame = 0; frame < 2; ++frame) app->update();
    session->button_down(1);
    for (int frame = 0; frame < 2; ++frame) app->update();
    constexpr int kSteps = 10;
    const float end_x = (to.min_x + to.max_x) * 0.5f;
    const float end_y = to.min_y + strip * 0.5f;
    for (int step = 1; step <= kSteps; ++step) {
        const float t = static_cast<float>(step) / kSteps;
        session->move_pointer(static_cast<int>(from.min_x + 10.0f + (end_x - from.min_x - 10.0f) * t),
                              static_cast<int>(bar + (end_y - bar) * t));
        app->update();
    }
    for (int frame = 0; frame < 2; ++frame) app->update();
    *world().resource_mut<window::UpdateModes>() =
        window::UpdateModes{window::Reactive{std::chrono::hours(1)}, window::Reactive{std::chrono::hours(1)}};
    session->button_up(1);
    // The frame that sees the release makes the edit; the next one has no
    // input to wake it but the edit's own request.
    ASSERT_TRUE(frame_woken_within(*app, std::chrono::seconds(30))) << "the release did not end the wait";
    ASSERT_EQ(workspace().tree.parent_of(log), std::optional<editor::workspace::TileId>(target)) << "the tab was not dropped";
    EXPECT_TRUE(frame_woken_within(*app, std::chrono::seconds(30))) << "the edit did not wake the loop";
    const x11::RootCapture dropped = screen();

    // What settles once frames run freely again is what the woken frame showed.
    *world().resource_mut<window::UpdateModes>() = window::UpdateModes{};
    for (int frame = 0; frame < 4; ++frame) app->update();
    const x11::RootCapture settled = screen();
    // The antialiased edges of a title under the pointer may differ a little.
    const std::size_t shown = title_pixels(settled);
    EXPECT_GT(title_pixels_differing(before, settled), shown / 2) << "the drop moved no title";
    EXPECT_LE(title_pixels_differing(dropped, settled), shown / 20) << "the woken frame did not show the drop";
    EXPECT_EQ(test_support::validation_messages(*app), std::vector<std::string>{});
}

}  // namespace
}  // namespace zirivirid::testing
