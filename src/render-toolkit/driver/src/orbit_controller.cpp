/*
 * Once a frame, turns wheel scroll into a new target radius, then eases each enabled orbit
 * camera's yaw, pitch, radius and focus towards their targets and writes the pose that results.
 * Input code elsewhere only has to set targets, or raise force_update when the pose must be
 * rewritten although nothing is left to ease.
 */
#include <render_toolkit/driver/orbit_controller.hpp>

#include <render_toolkit/driver/camera_input.hpp>
#include <render_toolkit/driver/orbit_camera.hpp>
#include <render_toolkit/driver/pan_orbit.hpp>

#include "wheel_scroll.hpp"

#include <render_platform/app/app.hpp>
#include <render_platform/app/event.hpp>
#include <render_platform/app/transform.hpp>
#include <render_platform/render/camera.hpp>
#include <render_platform/render/projection.hpp>
#include <render_platform/window/input_state.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace render_toolkit::driver::orbit_controller {
namespace {

namespace app = render_platform::app;
namespace rr = render_platform::render;
namespace rw = render_platform::window;
using pan_orbit::OrbitCamera;

/// Moves `current` towards `target`; whether it moved.
bool ease(float& current, float target) {
    if (current == target) return false;
    const float next = target + (current - target) * kOrbitSmoothing;
    // Easing alone only shrinks the gap by a fixed ratio per call, so the snap ends it; from then
    // on the equality test above reports no movement.
    current = std::abs(next - target) < kOrbitSnap ? target : next;
    return true;
}

bool ease(Eigen::Vector3f& current, const Eigen::Vector3f& target) {
    if (current == target) return false;
    const Eigen::Vector3f next = target + (current - target) * kOrbitSmoothing;
    current = (next - target).norm() < kOrbitSnap ? target : next;
    return true;
}

void zoom(app::World& world, float scroll) {
    if (scroll == 0.0f) return;
    const std::optional<app::Entity> camera =
        camera_input::CameraInputGateParam(world).get_input_camera<OrbitCamera, rr::Camera>(true);
    if (!camera) return;
    app::Mut<OrbitCamera> orbit = world.get_mut<OrbitCamera>(*camera);
    if (!orbit.read().enabled || orbit.read().zoom_sensitivity == 0.0f) return;
    // Scrolling scales the radius, so it keeps its sign. The floor limits one frame's zoom: a
    // target of 10 drops to 0.5 at the least, however large the scroll.
    const float factor = std::max(1.0f - kZoomStep * scroll * orbit.read().zoom_sensitivity, 0.05f);
    orbit->target_radius *= factor;
}

void update_cameras(app::World& world) {
    for (auto [orbit, transform, projection] : world.query<OrbitCamera, app::Transform, rr::Projection>()) {
        // Change detection is bypassed because this visits cameras at rest too; set_changed below
        // flags those that moved.
        OrbitCamera& o = orbit.bypass_change_detection();
        if (!o.enabled) continue;
        bool moved = o.force_update;
        if (!o.initialized) {
            // Current values set before the first update are kept.
            if (!o.yaw) o.yaw = o.target_yaw;
            if (!o.pitch) o.pitch = o.target_pitch;
            if (!o.radius) o.radius = o.target_radius;
            o.initialized = true;
            moved = true;
        }
        // The |= runs each ease even when moved is already true; a short-circuiting || would leave
        // the later values behind.
        moved |= ease(*o.yaw, o.target_yaw);
        moved |= ease(*o.pitch, o.target_pitch);
        moved |= ease(*o.radius, o.target_radius);
        moved |= ease(o.focus, o.target_focus);
        if (!moved) continue;
        o.force_update = false;
        orbit.set_changed();
        pan_orbit::apply_orbit_transform(o.focus, o.axis, *transform, *projection, *o.yaw, *o.pitch, *o.radius);
        // Upside down: the camera's up points away from the yaw axis.
        o.is_upside_down = (transform.read().rotation * Eigen::Vector3f::UnitY()).dot(o.axis[1]) < 0.0f;
    }
}

}  // namespace

void OrbitCameraPlugin::build(app::App& app) {
    app.add_systems(app::PostUpdate{}, app::system("render_toolkit::driver::orbit_controller::orbit_camera_update",
                                                   [cursor = std::uint64_t{0}](app::World& world) mutable {
                                                       // The scroll is taken before zoom looks for a
                                                       // camera, so scroll that finds none is dropped and
                                                       // not saved up for later. Zooming first lets the new
                                                       // target count in this frame's easing.
                                                       zoom(world, take_vertical_scroll(world, cursor));
                                                       update_cameras(world);
                                                   })
                                           .in_set(std::string(OrbitCameraSystemSet)));
}

}  // namespace render_toolkit::driver::orbit_controller
