/*
 * Lends the wheel to the field of view by silencing the orbit controller's zoom for one update.
 * `mouse_wheel_fov_control` runs before the controller, saves the camera's zoom sensitivity in
 * `OrbitZoomSensitivityBackup` and sets it to 0; with Ctrl held it also turns the scroll into
 * degrees. `restore_pan_orbit_zoom_sensitivity` runs after the controller and puts the value back.
 * Both halves and their order are needed: without the second, the camera would stop zooming.
 */
#include <render_toolkit/driver/mouse_wheel_fov.hpp>

#include <render_toolkit/driver/camera_input.hpp>
#include <render_toolkit/driver/orbit_camera.hpp>
#include <render_toolkit/driver/orbit_controller.hpp>
#include <render_toolkit/driver/pan_orbit.hpp>

#include "wheel_scroll.hpp"

#include <render_platform/app/app.hpp>
#include <render_platform/app/event.hpp>
#include <render_platform/render/camera.hpp>
#include <render_platform/render/projection.hpp>
#include <render_platform/window/input_state.hpp>

#include <algorithm>
#include <cstdint>
#include <variant>

namespace render_toolkit::driver::mouse_wheel_fov {
namespace {

namespace app = render_platform::app;
namespace rr = render_platform::render;
namespace rw = render_platform::window;
using pan_orbit::OrbitCamera;

void mouse_wheel_fov_control(app::World& world, std::uint64_t& cursor) {
    // The wheel is read before any early return, so that scrolling done while no camera qualifies
    // is not left over for a later frame.
    const float scroll = take_vertical_scroll(world, cursor);
    const camera_input::CameraInputGateParam gate(world);
    const std::optional<app::Entity> camera = gate.get_input_camera<OrbitCamera, rr::Camera, rr::Projection>(true);
    if (!camera || !world.get<rr::Camera>(*camera)->is_active) return;
    app::Mut<OrbitCamera> orbit = world.get_mut<OrbitCamera>(*camera);
    if (!orbit.read().enabled) return;
    const bool allowed = gate.allows_pointer(true);
    const rw::KeyboardInput& keys = world.resource<rw::KeyboardInput>();
    const bool ctrl = rw::either_held(keys, rw::Key::ControlLeft, rw::Key::ControlRight);
    // Plain scrolling over a permitted view is the controller's business, so nothing is changed.
    if (allowed && !ctrl) return;
    OrbitZoomSensitivityBackup& backup = world.resource_mut<OrbitZoomSensitivityBackup>().bypass_change_detection();
    // An existing backup is not overwritten, since the current sensitivity may already be the 0
    // set below.
    if (!backup.saved) backup.saved = std::pair(*camera, orbit.read().zoom_sensitivity);
    // At sensitivity 0 the controller's zoom factor per scroll unit is 1, so the radius stays as
    // it is.
    orbit->zoom_sensitivity = 0.0f;
    if (!allowed || scroll == 0.0f) return;
    app::Mut<rr::Projection> projection = world.get_mut<rr::Projection>(*camera);
    if (auto* perspective = std::get_if<rr::PerspectiveProjection>(&projection.bypass_change_detection().kind)) {
        const auto& limits = world.resource<pan_orbit::SceneCameraSettings>();
        // Positive scroll narrows the view: with the default step of 2, scrolling 3 units at 60°
        // gives 54°. At 12° the result would be 6°, which the default lower limit raises to 10°.
        const float degrees = std::clamp(perspective->fov * pan_orbit::kDegreesPerRadian - scroll * world.resource<MouseWheelFovConfig>().step_degrees,
                                         limits.fov_min_degrees, limits.fov_max_degrees);
        perspective->fov = degrees * pan_orbit::kRadiansPerDegree;
    }
    // The projection was edited past change detection, so it is marked here.
    projection.set_changed();
}

/// Gives the saved sensitivity back. A backup whose camera lost its
/// controller has nothing to go back to and is dropped, so that the next
/// camera's sensitivity is saved again.
void restore_pan_orbit_zoom_sensitivity(app::World& world) {
    OrbitZoomSensitivityBackup& backup = world.resource_mut<OrbitZoomSensitivityBackup>().bypass_change_detection();
    // The backup is emptied before the checks, so an early return cannot leave a stale value
    // behind.
    const std::optional<std::pair<app::Entity, float>> saved = std::exchange(backup.saved, std::nullopt);
    if (!saved || !world.is_alive(saved->first)) return;
    if (app::Mut<OrbitCamera> orbit = world.get_mut<OrbitCamera>(saved->first)) orbit->zoom_sensitivity = saved->second;
}

}  // namespace

void MouseWheelFovPlugin::build(app::App& app) {
    app::World& world = app.world();
    // Each resource is created only if absent, so values the application set beforehand survive.
    // The systems fetch them without a null check and rely on this.
    if (!world.contains_resource<MouseWheelFovConfig>()) world.init_resource<MouseWheelFovConfig>();
    if (!world.contains_resource<OrbitZoomSensitivityBackup>()) world.init_resource<OrbitZoomSensitivityBackup>();
    if (!world.contains_resource<pan_orbit::SceneCameraSettings>()) world.init_resource<pan_orbit::SceneCameraSettings>();
    if (!world.contains_resource<rw::KeyboardInput>()) world.init_resource<rw::KeyboardInput>();
    // The closure owns the read position in the wheel events, which therefore lasts from one run
    // to the next.
    app.add_systems(app::PostUpdate{},
                    app::system("render_toolkit::driver::mouse_wheel_fov::mouse_wheel_fov_control",
                                [cursor = std::uint64_t{0}](app::World& world) mutable { mouse_wheel_fov_control(world, cursor); })
                        .in_set(std::string(camera_input::CameraInputSystemSet)),
                    app::system("render_toolkit::driver::mouse_wheel_fov::restore_pan_orbit_zoom_sensitivity",
                                restore_pan_orbit_zoom_sensitivity)
                        .after(std::string(orbit_controller::OrbitCameraSystemSet)));
}

}  // namespace render_toolkit::driver::mouse_wheel_fov
