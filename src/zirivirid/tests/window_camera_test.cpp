/*
 * Runs the shell in a real X11 window and checks that a depth display mode set on the system
 * camera follows the window's size. The scene load must first log the 1280 by 720 window. A queued
 * command then switches the camera to depth, and the pass it gains must have that size. After a
 * resize to 800 by 600 the swapchain, the pass and its depth image must all agree, with the mode
 * unchanged.
 */
#include "test_support/simulator/shell_fixture.hpp"

#include <zirivirid/command/scene_commands.hpp>
#include <zirivirid/scene/spawn.hpp>

#include <basic_render/overrides/mode.hpp>
#include <render_toolkit/render_utils/override_utils.hpp>
#include <test_support/environment_variable.hpp>
#include <test_support/scratch_directory.hpp>
#include <test_support/x11/x11_session.hpp>
#include <test_support/x11/xvfb.hpp>
#include <vorrik_log/testing/log_capture.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace zirivirid::app {
namespace {

namespace rp = render_platform::app;
namespace rr = render_platform::render;
namespace rw = render_platform::window;
using basic_render::overrides::CameraRenderMode;
using basic_render::overrides::types::OverridePass;
using Size = std::array<std::uint32_t, 2>;

// Matches a whole message, so a line with anything added before or after does not count.
bool logged(const std::vector<std::string>& messages, const std::string& line) {
    return std::find(messages.begin(), messages.end(), line) != messages.end();
}

TEST(WindowCamera, TheSystemCamerasDisplayModeWorksOnTheWindowAndSurvivesAResize) {
    test_support::x11::process_display();
    vorrik_utils::testing::ScratchDirectory data_home;
    const test_support::ScopedEnvironmentVariable redirect("XDG_DATA_HOME", data_home.path().string());
    test_support::x11::X11Session x11;
    // Both captures must exist before the app is built, because the lines checked below are logged
    // while the scene loads.
    const vorrik_log::testing::LogCapture command_log(command::kLogTarget);
    const vorrik_log::testing::LogCapture scene_log(scene::kLogTarget);
    AppSettings settings;
    settings.continuous_update = true;
    std::unique_ptr<rp::App> shell = testing::sphere_app(std::move(settings), rararerud::plugins::camera::WindowTarget{});
    // Scene spawning sized its effects by the primary window.
    EXPECT_TRUE(logged(command_log.messages(), "primary window size at scene load: Some((1280, 720))"));
    // Only the two ends of the line are compared; the resolution scale between them may be any
    // value.
    const std::vector<std::string> scene_lines = scene_log.messages();
    EXPECT_TRUE(std::any_of(scene_lines.begin(), scene_lines.end(), [](const std::string& line) {
        return line.starts_with("ssgi: scene load effective resolution_scale Some(") && line.ends_with(" for window Some((1280, 720))");
    }));

    rp::World& world = shell->world();
    const std::optional<rp::Entity> camera = world_ext::AppWorldHelper(world).get_system_camera_entity();
    ASSERT_TRUE(camera.has_value());
    // Queuing alone changes nothing the test can read yet, so the pass is looked up after the next
    // update.
    world.commands().queue(render_toolkit::render_utils::override_utils::SwitchCameraRenderModeCmd{1, CameraRenderMode::Depth});
    shell->update();
    ASSERT_NE(world.get<OverridePass>(*camera), nullptr);
    EXPECT_EQ(world.get<OverridePass>(*camera)->size, (Size{1280, 720}));
    EXPECT_EQ(*world.get<CameraRenderMode>(*camera), CameraRenderMode::Depth);

    testing::resize_window(*shell, 800, 600);
    shell->update();
    EXPECT_EQ(world.resource<rw::PrimaryWindow>().swapchain().width(), 800u);
    EXPECT_EQ(world.resource<rw::PrimaryWindow>().swapchain().height(), 600u);
    // Fetched again after the resize, since a reference into the world's storage may not outlast
    // an update.
    const OverridePass& pass = *world.get<OverridePass>(*camera);
    EXPECT_EQ(pass.size, (Size{800, 600}));
    ASSERT_TRUE(pass.depth_target.has_value());
    // The size noted in the pass could change while the image kept its old one, so the image is
    // measured too.
    const rr::Image* depth = world.resource<rp::Assets<rr::Image>>().get(*pass.depth_target);
    ASSERT_NE(depth, nullptr);
    EXPECT_EQ((Size{depth->width, depth->height}), (Size{800, 600}));
    EXPECT_EQ(*world.get<CameraRenderMode>(*camera), CameraRenderMode::Depth);
}

}  // namespace
}  // namespace zirivirid::app
