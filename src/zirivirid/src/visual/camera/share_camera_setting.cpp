/*
 * Gathers what all cameras of a model share into one setting: bounds, up axis, clip factors, haze
 * and the effect switches. `make` reads these from the model's components and the caller's flags,
 * and the small methods derive sizes and a rotation from the stored fields on demand. The camera
 * builders rely on those methods for clip planes, framing distance and the orientation of the
 * environment.
 */
#include <zirivirid/visual/camera/camera.hpp>

#include "../model_lookup.hpp"

#include <rararerud_core/model/scene.hpp>
#include <rararerud_hl/compile/worldbound.hpp>
#include <rararerud_hl/model/visual.hpp>
#include <render_platform/render/camera.hpp>
#include <tarquen_scene_descriptor/visual/settings.hpp>

#include <algorithm>

namespace zirivirid::visual::camera {

namespace {

// Index 0 and any index above 2 give X.
Eigen::Vector3f up_axis(std::uint64_t index) {
    if (index == 1) return Eigen::Vector3f::UnitY();
    if (index == 2) return Eigen::Vector3f::UnitZ();
    return Eigen::Vector3f::UnitX();
}

// A white surface under this ambient alone is brighter than the display's
// white at the cameras' exposure: without a tone curve every lit surface
// would clip (the descriptor's default ambient of 2000 reaches 2.0).
bool ambient_passes_white(const tarquen_scene_descriptor::visual::AmbientLight& ambient) {
    // The brightest channel decides. If white light at 2000 reaches 2.0, then 3000 with a top
    // channel of 0.5 reaches 1.5 and passes, while white at 900 reaches 0.9 and does not.
    const float brightest = *std::max_element(ambient.color.begin(), ambient.color.end());
    return ambient.brightness * brightest * render_platform::render::Exposure{}.exposure() > 1.0f;
}

}  // namespace

ShareCameraSetting ShareCameraSetting::make(const rararerud_core::model::Model& model,
                                            std::optional<ImageHandle> skybox,
                                            std::optional<EnvironmentMapSource> env_map, bool ssao, bool ssgi,
                                            bool oit) {
    const auto& cameras = detail::require_cameras(model);
    const auto& visual = detail::require_component<rararerud_hl::model::visual::Visuals>(model).visual;
    const auto& bound = detail::require_component<rararerud_hl::model::WorldBound>(model);
    const auto& scene = detail::require_component<rararerud_core::model::scene::LowPhyScene>(model);

    ShareCameraSetting setting;
    // Bounds from (-1, -2, 0) to (3, 2, 4) give a half extent of (2, 2, 2) and a centre of (1, 0,
    // 2).
    setting.world_half_extent = (bound.max - bound.min) / 2.0f;
    setting.world_center = (bound.max + bound.min) / 2.0f;
    setting.view_half_extent = (bound.view_max - bound.view_min) / 2.0f;
    setting.view_center = (bound.view_max + bound.view_min) / 2.0f;
    setting.skybox = std::move(skybox);
    setting.env_map = std::move(env_map);
    // Without haze the field stays empty, and the free camera then gets no fog.
    if (visual.haze) setting.haze = Eigen::Vector4f((*visual.haze)[0], (*visual.haze)[1], (*visual.haze)[2], (*visual.haze)[3]);
    setting.up = up_axis(scene.primitive_axis);
    setting.z_near_factor = visual.z_near;
    setting.z_far_factor = visual.z_far;
    setting.free_azimuth = cameras.azimuth;
    setting.free_elevation = cameras.elevation;
    setting.env_intensity = visual.env_map_intensity;
    // Screen-space GI already holds the occlusion term.
    setting.ssao = ssao && !ssgi;
    setting.ssgi = ssgi;
    setting.oit = oit;
    setting.disable_near_clip = visual.disable_near_clip;
    // Either condition is enough, so a bright ambient light switches tone mapping on even when the
    // descriptor asks for another method.
    setting.tonemapping = visual.tonemapping.method == tarquen_scene_descriptor::visual::ToneMappingMethod::Aces ||
                          ambient_passes_white(visual.ambient_light);
    return setting;
}

// Half the diagonal of the world box, which is the radius of the sphere around it: about 3.46 for
// a half extent of (2, 2, 2). Without bounds it is 1, so the clip factors then act as plain
// distances.
float ShareCameraSetting::extent() const { return world_half_extent ? world_half_extent->norm() : 1.0f; }

float ShareCameraSetting::view_extent() const { return view_half_extent ? view_half_extent->norm() : extent(); }

// Turns Y onto the model's up axis. It is the identity for Y up and a quarter turn about X for Z
// up.
Eigen::Quaternionf ShareCameraSetting::up_rotation() const {
    return Eigen::Quaternionf::FromTwoVectors(Eigen::Vector3f::UnitY(), up);
}

}  // namespace zirivirid::visual::camera
