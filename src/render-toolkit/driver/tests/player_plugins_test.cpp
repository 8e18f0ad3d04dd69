/*
 * Checks which plugins the player group holds with and without the camera driver, first in the
 * builder and then in an App.
 */
#include <render_toolkit/player_plugins.hpp>

#include <render_toolkit/driver/camera.hpp>
#include <render_toolkit/driver/light.hpp>
#include <render_toolkit/shader/pbr.hpp>

#include <render_platform/app/app.hpp>

#include <gtest/gtest.h>

namespace render_toolkit {
namespace {

TEST(TsdPlayerPlugins, CameraDrivingIsLeftOutOnlyWhenAsked) {
    for (const bool no_camera_driver : {false, true}) {
        TsdPlayerPlugins group;
        group.no_camera_driver = no_camera_driver;
        const render_platform::app::PluginGroupBuilder built = group.build();
        // The exact count also catches a plugin that is not named below, so a new member of the
        // group means changing these numbers.
        EXPECT_EQ(built.size(), no_camera_driver ? 2u : 3u);
        EXPECT_TRUE(built.contains<driver::light::LightTrackingPlugin>());
        EXPECT_TRUE(built.contains<shader::PbrShaderPlugin>());
        EXPECT_EQ(built.contains<driver::camera::CameraDriverPlugin>(), !no_camera_driver);
    }
}

// Goes through add_plugins instead of calling build directly. No frame runs, so this covers
// registration only.
TEST(TsdPlayerPlugins, AddsItsMembersToTheApplication) {
    render_platform::app::App app;
    TsdPlayerPlugins group;
    group.no_camera_driver = true;
    app.add_plugins(group);
    EXPECT_TRUE(app.is_plugin_added<driver::light::LightTrackingPlugin>());
    EXPECT_TRUE(app.is_plugin_added<shader::PbrShaderPlugin>());
    EXPECT_FALSE(app.is_plugin_added<driver::camera::CameraDriverPlugin>());
}

}  // namespace
}  // namespace render_toolkit
