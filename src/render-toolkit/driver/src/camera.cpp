/*
 * Assembles camera driving from its plug-ins: the input gate with its system set, the pan-orbit
 * driver, focusing on the selection and the wheel's field-of-view control.
 */
#include <render_toolkit/driver/camera.hpp>

#include <render_toolkit/driver/auto_focus.hpp>
#include <render_toolkit/driver/camera_input.hpp>
#include <render_toolkit/driver/mouse_wheel_fov.hpp>
#include <render_toolkit/driver/pan_orbit.hpp>

#include <render_platform/app/app.hpp>
#include <render_platform/app/app_exts.hpp>

namespace render_toolkit::driver::camera {

void CameraDriverPlugin::build(render_platform::app::App& app) {
    app.add_plugins(camera_input::CameraInputPlugin{});
    // These two are skipped when the application has already added them itself.
    render_platform::app::add_plugin_if_not<pan_orbit::OrbitCameraWrapperPlugin>(app);
    render_platform::app::add_plugin_if_not<auto_focus::AutoFocusPlugin>(app);
    app.add_plugins(mouse_wheel_fov::MouseWheelFovPlugin{});
}

}  // namespace render_toolkit::driver::camera
