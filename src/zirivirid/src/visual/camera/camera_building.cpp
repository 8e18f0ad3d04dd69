/*
 * Turns a camera record and the shared setting into the render components of a camera. The plane
 * functions and `projection_of` return plain values that the caller puts on the entity, while the
 * insert functions only queue components on the `EntityCommands` they are given. A setting that is
 * off or empty queues nothing.
 */
#include "camera_building.hpp"

#include <render_platform/render/camera_settings.hpp>
#include <render_toolkit/visual/visual_config.hpp>
#include <render_toolkit/ssgi/screen_space_global_illumination.hpp>
#include <render_toolkit/taa/temporal_anti_aliasing.hpp>
#include <tarquen_math/angles.hpp>

namespace zirivirid::visual::camera::detail {

namespace rr = render_platform::render;

// A `znear` of zero or less counts as unset. With a factor of 0.01 and an extent of 5 the plane
// then lies at 0.05, so it scales with the model.
float near_plane(const CameraRecord& record, const ShareCameraSetting& setting) {
    if (setting.disable_near_clip) return 0.001f;
    if (record.znear > 0.0f) return record.znear;
    return setting.z_near_factor * setting.extent();
}

float far_plane(const CameraRecord& record, const ShareCameraSetting& setting) {
    if (record.zfar > 0.0f) return record.zfar;
    return setting.z_far_factor * setting.extent();
}

rr::Projection projection_of(const CameraRecord& record, float near, float far) {
    // An orthographic record returns here, so the planes the caller computed have no effect on it.
    if (record.orthographic) return rr::Projection{rr::OrthographicProjection{}};
    rr::PerspectiveProjection perspective;
    // The record holds degrees and the projection takes radians: 45 becomes about 0.785.
    perspective.fov = record.fovy * tarquen_math::kDegree;
    perspective.aspect_ratio = 1.0f;
    perspective.near = near;
    perspective.far = far;
    return rr::Projection{perspective};
}

void insert_view_passes(render_platform::app::EntityCommands& camera) {
    camera.insert(rr::Hdr{}, rr::Msaa::off(), render_toolkit::taa::TemporalAntiAliasing{true});
    camera.insert(rr::DepthPrepass{}, rr::NormalPrepass{}, rr::MotionVectorPrepass{}, rr::DeferredPrepass{});
}

void insert_environment_light(render_platform::app::EntityCommands& camera, const ShareCameraSetting& setting) {
    if (!setting.env_map) return;
    rr::EnvironmentMapLight light;
    light.diffuse_map = setting.env_map->diffuse;
    light.specular_map = setting.env_map->specular;
    light.intensity = setting.env_intensity;
    // The light is turned with the model's up axis, the same rotation that the skybox gets.
    light.rotation = setting.up_rotation();
    camera.insert(std::move(light));
}

void insert_shared_effects(render_platform::app::EntityCommands& camera, const ShareCameraSetting& setting) {
    if (setting.tonemapping) camera.insert(rr::Tonemapping::aces_fitted);
    if (setting.ssao) {
        camera.insert(render_toolkit::visual::VisualConfig{}.ssao);
    }
    if (setting.oit) camera.insert(rr::OrderIndependentTransparencySettings{});
    // The effect's temporal passes read last frame's depth.
    if (setting.ssgi) camera.insert(rr::DepthPrepassDoubleBuffer{}, render_toolkit::ssgi::ScreenSpaceGlobalIllumination{});
}

}  // namespace zirivirid::visual::camera::detail
