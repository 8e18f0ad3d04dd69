/*
 * Finds scene and camera entities through the RenderWorld resource and moves the system camera.
 * The two setters start from the same system camera lookup and leave the world untouched when that
 * camera or a component they need is absent. A view given as angles and a distance is turned into
 * orbit controller values first, and the camera's pose is then computed from them, so controller
 * and transform agree.
 */
#include <zirivirid/world_ext/app_world_helper.hpp>

#include <zirivirid/render/render_world.hpp>
#include <zirivirid/world_ext/single.hpp>

#include <render_platform/app/transform.hpp>
#include <render_platform/render/projection.hpp>
#include <render_toolkit/driver/orbit_camera.hpp>
#include <render_toolkit/driver/pan_orbit.hpp>
#include <render_toolkit/spawn/camera.hpp>
#include <tarquen_math/angles.hpp>

#include <algorithm>
#include <cmath>

namespace zirivirid::world_ext {

namespace {

namespace rp = render_platform::app;
using render_toolkit::driver::pan_orbit::OrbitCamera;
using render_toolkit::spawn::camera::SystemCamera;

constexpr float kMinRadius = 0.05f;

}  // namespace

// The index is checked against the scene list first, so one past the end gives null, as does a
// world without the resource.
const scene::SceneVisualization* AppWorldHelper::get_scene_visualization(std::size_t scene) const {
    const auto* render_world = world_.get_resource<render::RenderWorld>();
    if (render_world == nullptr || scene >= render_world->scenes.size()) return nullptr;
    return world_.get<scene::SceneVisualization>(render_world->scenes[scene]);
}

std::optional<rp::Entity> AppWorldHelper::get_main_camera_entity() const {
    const auto* render_world = world_.get_resource<render::RenderWorld>();
    if (render_world == nullptr || !render_world->main_camera) return get_system_camera_entity();
    const scene::SceneVisualization* visualization = get_scene_visualization(render_world->main_camera->scene_index);
    const std::size_t camera = render_world->main_camera->camera_index;
    // A main camera that was chosen but no longer resolves gives an empty result; the system
    // camera stands in only when none was chosen.
    if (visualization == nullptr || camera >= visualization->cameras.size()) return std::nullopt;
    return visualization->cameras[camera];
}

std::optional<rp::Entity> AppWorldHelper::get_system_camera_entity() const { return single_with<SystemCamera>(world_); }

// An empty argument keeps that half of the pose. The orbit controller is not updated here.
void AppWorldHelper::set_system_camera_pose(const std::optional<Eigen::Vector3f>& position,
                                            const std::optional<Eigen::Quaternionf>& rotation) {
    const std::optional<rp::Entity> camera = get_system_camera_entity();
    if (!camera) return;
    rp::Mut<rp::Transform> transform = world_.get_mut<rp::Transform>(*camera);
    if (!transform) return;
    if (position) transform->translation = *position;
    if (rotation) transform->rotation = *rotation;
}

void AppWorldHelper::set_system_camera_view(const Eigen::Vector3f& look_at, float distance, float elevation,
                                            float azimuth) {
    const std::optional<rp::Entity> camera = get_system_camera_entity();
    if (!camera) return;
    rp::Mut<rp::Transform> transform = world_.get_mut<rp::Transform>(*camera);
    rp::Mut<OrbitCamera> orbit = world_.get_mut<OrbitCamera>(*camera);
    rp::Mut<render_platform::render::Projection> projection = world_.get_mut<render_platform::render::Projection>(*camera);
    // Nothing is written until all three components are found, so no half-set view can remain.
    if (!transform || !orbit || !projection) return;

    // Either direction along Z counts, as the sign is dropped.
    const bool z_up = std::abs(orbit->axis[1].normalized().z()) > 0.99f;
    // Angles come in degrees. With Z up, azimuth 90 gives yaw 0 and elevation -30 gives pitch 30 -
    // 90 = -60 degrees; otherwise they give 90 and 30.
    const float yaw = azimuth * tarquen_math::kDegree - (z_up ? tarquen_math::kPi / 2.0f : 0.0f);
    const float pitch = -elevation * tarquen_math::kDegree - (z_up ? tarquen_math::kPi / 2.0f : 0.0f);
    const float radius = std::max(distance, kMinRadius);

    OrbitCamera& controller = orbit.write();
    // Current and target values are set alike, which leaves no difference for the controller to
    // move through.
    controller.focus = controller.target_focus = look_at;
    controller.radius = controller.target_radius = radius;
    controller.yaw = controller.target_yaw = yaw;
    controller.pitch = controller.target_pitch = pitch;
    controller.initialized = true;
    controller.force_update = false;
    render_toolkit::driver::pan_orbit::apply_orbit_transform(look_at, controller.axis, transform.write(), projection.write(),
                                                             yaw, pitch, radius);
}

}  // namespace zirivirid::world_ext
