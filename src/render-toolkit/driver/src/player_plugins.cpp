/*
 * Builds the player's plugin group from light tracking and the PBR shader, and adds the camera
 * driver unless no_camera_driver is set.
 */
#include <render_toolkit/player_plugins.hpp>

#include <render_toolkit/driver/camera.hpp>
#include <render_toolkit/driver/light.hpp>
#include <render_toolkit/shader/pbr.hpp>

namespace render_toolkit {

render_platform::app::PluginGroupBuilder TsdPlayerPlugins::build() {
    render_platform::app::PluginGroupBuilder group(name());
    group.add(driver::light::LightTrackingPlugin{});
    group.add(shader::PbrShaderPlugin{});
    if (!no_camera_driver) group.add(driver::camera::CameraDriverPlugin{});
    return group;
}

}  // namespace render_toolkit
