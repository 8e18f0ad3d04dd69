/*
 * Builds the free camera that the user orbits around the model, replacing any earlier one. The
 * start orbit is worked out from the shared setting, and that one value feeds both the initial
 * transform and the controller's record, so the two agree from the first frame. Haze and skybox
 * are added here and not to the scene cameras, while the remaining effects come from the shared
 * helpers.
 */
#include <zirivirid/visual/camera/camera.hpp>

#include "camera_building.hpp"

#include <zirivirid/gsrender/renderer.hpp>

#include <render_platform/app/hierarchy.hpp>
#include <render_platform/app/query.hpp>
#include <render_platform/app/transform.hpp>
#include <render_platform/app/visibility.hpp>
#include <render_platform/render/camera_settings.hpp>
#include <render_platform/render/light.hpp>
#include <render_toolkit/driver/orbit_camera.hpp>
#include <render_toolkit/driver/pan_orbit.hpp>
#include <render_toolkit/io/material.hpp>
#include <tarquen_math/angles.hpp>
#include <tarquen_scene_descriptor/visual/color.hpp>
#include <vorrik_log/log.hpp>

#include <cmath>

namespace zirivirid::visual::camera {

namespace app = render_platform::app;
namespace rr = render_platform::render;
namespace tk_camera = render_toolkit::spawn::camera;

namespace {

using tarquen_math::kPi;

// The starting orbit, with angles in radians. `axes` holds the turned X axis, the up axis and
// their cross product, in that order.
struct OrbitStart {
    Eigen::Vector3f focus;
    std::array<Eigen::Vector3f, 3> axes;
    float yaw;
    float pitch;
    float radius;
};

// Converts an elevation in degrees to the orbit's pitch in radians, with the sign flipped. With Y
// up, -45 degrees gives a pitch of 45 degrees. With Z up a quarter turn is taken off, which gives
// -45 degrees. The 0.99 limits allow for an up vector that is slightly off its axis.
float start_pitch(float elevation_degrees, const Eigen::Vector3f& up) {
    float pitch = -elevation_degrees * tarquen_math::kDegree;
    if (std::abs(up.z()) > 0.99f) {
        pitch -= kPi / 2.0f;
    } else if (std::abs(up.y()) <= 0.99f) {
        pitch += std::acos(up.y());
    }
    return pitch;
}

// Current and target values are set to the same orbit, so the controller starts with no difference
// between them.
render_toolkit::driver::pan_orbit::OrbitCamera orbit_record(const OrbitStart& orbit) {
    render_toolkit::driver::pan_orbit::OrbitCamera record;
    record.focus = orbit.focus;
    record.yaw = orbit.yaw;
    record.pitch = orbit.pitch;
    record.radius = orbit.radius;
    record.target_focus = orbit.focus;
    record.target_yaw = orbit.yaw;
    record.target_pitch = orbit.pitch;
    record.target_radius = orbit.radius;
    record.axis = orbit.axes;
    return record;
}

rr::ClusterConfig single_cluster() {
    rr::ClusterConfig config;
    config.kind = rr::ClusterConfig::Kind::single;
    return config;
}

}  // namespace

void DespawnSystemCamera::apply(app::World& world) {
    // The entities are collected before the first despawn, because removing them inside the query
    // loop would change what is being iterated.
    std::vector<app::Entity> cameras;
    for (app::Entity camera : world.query<app::Entity, app::With<SystemCamera>>()) cameras.push_back(camera);
    for (app::Entity camera : cameras) {
        vorrik_log::debug("zirivirid::visual::camera", "Default camera already exists, despawn it and spawn a new one");
        world.despawn(camera);
    }
}

app::Entity spawn_system_camera(app::Commands& commands, app::Assets<rr::Image>& images,
                                const rararerud::plugins::camera::CameraModel& camera_model, ShareCameraSetting setting,
                                app::RenderLayers layers) {
    // This has to be queued before the spawn below. Run after it, the command would find the new
    // camera by its `SystemCamera` marker and remove that one as well.
    commands.queue(DespawnSystemCamera{});
    const detail::CameraRecord& record = camera_model.system_camera;
    const Eigen::Quaternionf up_rotation = setting.up_rotation();
    const Eigen::Vector3f first_axis = up_rotation * Eigen::Vector3f::UnitX();

    auto [target, is_window] = create_camera_render_target(record, images);
    const float near = detail::near_plane(record, setting);
    // The free camera's far plane ignores its record's `zfar`.
    rr::Projection projection = detail::projection_of(record, near, setting.z_far_factor * setting.extent());
    // The focus is the view centre, else the world centre, else the origin. An azimuth of 90
    // degrees gives a yaw of 0. The near distance is added to the framing distance, so the radius
    // grows with the near plane. For Z up the axes are X, Z and Y.
    const OrbitStart orbit{
        setting.view_center.value_or(setting.world_center.value_or(Eigen::Vector3f::Zero())),
        {first_axis, setting.up, setting.up.cross(first_axis)},
        (setting.free_azimuth - 90.0f) * tarquen_math::kDegree,
        start_pitch(setting.free_elevation, setting.up),
        render_toolkit::driver::pan_orbit::framing_distance(setting.view_extent(), record.fovy * tarquen_math::kDegree) + near,
    };
    app::Transform pose;
    // This fills in `pose` and also works on `projection`, so it must run before both are handed
    // to the spawn call.
    render_toolkit::driver::pan_orbit::apply_orbit_transform(orbit.focus, orbit.axes, pose, projection, orbit.yaw,
                                                             orbit.pitch, orbit.radius);

    rr::Camera camera;
    // The free camera starts active even when it draws to the window. `sync_window_camera_outputs`
    // then switches a window one off for as long as no viewport shows it.
    camera.is_active = true;
    camera.target = std::move(target);
    app::EntityCommands entity =
        commands.spawn(pose, rr::Camera3d{}, single_cluster(), std::move(camera), std::move(projection), std::move(layers),
                       orbit_record(orbit), app::InheritedVisibility{false}, app::Name{"Free"}, SystemCamera{}, CameraEnabled{true});
    // No fixed resolution is passed on, unlike for scene cameras.
    if (is_window) entity.insert(tk_camera::WindowCamera{});
    detail::insert_view_passes(entity);
    entity.insert(gsrender::GaussianCamera{});
    if (setting.haze) {
        rr::DistanceFog fog;
        const Eigen::Vector4f& haze = *setting.haze;
        // The haze is read as sRGB and converted to linear. Its fourth component is dropped and an
        // alpha of 1 is used.
        fog.color = render_toolkit::io::material::linear_rgba_from_srgb(
            tarquen_scene_descriptor::visual::Color{{haze.x(), haze.y(), haze.z(), 1.0f}});
        fog.directional_light_color = Eigen::Vector4f::Zero();
        fog.directional_light_exponent = 8.0f;
        fog.falloff = rr::FogLinear{100.0f, 300.0f};
        entity.insert(std::move(fog));
    }
    detail::insert_environment_light(entity, setting);
    // Intensity and rotation match those of the environment light, so the visible background lines
    // up with the light it casts.
    if (setting.skybox) entity.insert(rr::Skybox{*setting.skybox, setting.env_intensity, up_rotation});
    detail::insert_shared_effects(entity, setting);
    return entity.id();
}

}  // namespace zirivirid::visual::camera
