/*
 * Builds the scene's visual settings and the free camera from the MJCF visual sections.
 * compile_visual first merges all sections into one, then reads every setting from that merged
 * value, passing the screen-space lighting block through ssgi, which forces its numbers into
 * range. Out-of-range input there is corrected silently instead of raising an error.
 */
#include "mjcf2tsd/visual.hpp"

#include <vorrik_utils/merge.hpp>

#include <algorithm>

namespace mjcf2tsd {
namespace {

namespace vis = tarquen_scene_descriptor::visual;

/// Lower bound first, so a NaN stays NaN.
float clamp(float value, float low, float high) {
    // Both comparisons are false for a NaN, so neither assignment touches it.
    if (value < low) value = low;
    if (value > high) value = high;
    return value;
}

vis::SsgiSettings ssgi(const mjcf::Ssgi& in) {
    vis::SsgiSettings out;
    out.active = in.active;
    const std::uint32_t scale = in.resolution_scale;
    // A scale outside 1, 2, 4 and 8 falls back to 2 instead of the nearest choice: 3 and 16 both
    // become 2.
    out.resolution_scale = scale == 1 || scale == 2 || scale == 4 || scale == 8 ? scale : 2;
    // Zero is raised to 1 here and for the step count, so at least one ray and one step remain; a
    // ray count of 40 drops to 16.
    out.ray_count = std::clamp<std::uint32_t>(in.ray_count, 1, 16);
    out.step_count = std::clamp<std::uint32_t>(in.step_count, 1, 64);
    out.thickness = clamp(in.thickness, 0.0F, 10.0F);
    out.intensity = clamp(in.intensity, 0.0F, 16.0F);
    // The value is unsigned, so an upper bound is enough.
    out.gi_denoise_offset = std::min<std::uint32_t>(in.gi_denoise_offset, 3);
    out.r_ray_count = std::clamp<std::uint32_t>(in.r_ray_count, 32, 512);
    out.r_denoise_offset = std::min<std::uint32_t>(in.r_denoise_offset, 3);
    return out;
}

}  // namespace

std::pair<vis::Visual, vis::FreeCamera> compile_visual(const std::vector<mjcf::Visual>& sections) {
    // When the merge yields nothing, a default-constructed Visual supplies every value below.
    const mjcf::Visual in = vorrik_utils::merge::merge_all(sections).value_or(mjcf::Visual{});
    vis::Visual out;
    // An inactive head light keeps the default greys rather than a dark scene.
    const bool lit = in.head_light.active != 0;
    out.ambient_light = {1000.0F, lit ? in.head_light.ambient : std::array{0.1F, 0.1F, 0.1F}};
    out.head_light = {1000.0F, lit ? in.head_light.diffuse : std::array{0.4F, 0.4F, 0.4F}};
    out.fog_start = in.map.fogstart;
    out.fog_end = in.map.fogend;
    out.fog_color = in.rgba.fog;
    out.z_near = in.map.z_near;
    out.z_far = in.map.z_far;
    out.dir_shadow_size = in.quality.dir_shadow_size.value_or(1024);
    out.point_shadow_size = in.quality.point_shadow_size.value_or(512);
    out.haze = in.rgba.haze;
    for (const mjcf::Probe& probe : in.probes) {
        out.probes.push_back({probe.texture, probe.position.value_or(std::array{0.0F, 0.0F, 0.0F}),
                              probe.scale.value_or(std::array{1.0F, 1.0F, 1.0F})});
    }
    // SSGI takes precedence: with both active in the model, ssao comes out false while
    // out.ssgi.active stays true.
    out.ssao = in.ssao.active && !in.ssgi.active;
    out.ssgi = ssgi(in.ssgi);
    out.oit = false;
    out.env_map_intensity = in.map.env_map_intensity;
    out.joint_color = in.rgba.joint;
    out.bv_color = in.rgba.bv;
    out.contact_force_color = in.rgba.contact_force;
    out.no_frustum_cull = in.global.no_frustum_cull;
    out.disable_near_clip = in.global.disable_near_clip;
    // Any method other than Aces maps to None_, so a new enumerator on the MJCF side would turn
    // tone mapping off until it is handled here.
    out.tonemapping.method = in.tonemapping.method == mjcf::ToneMappingMethod::Aces ? vis::ToneMappingMethod::Aces
                                                                                     : vis::ToneMappingMethod::None_;
    // Fixed values, not read from the model.
    out.sensor.lidar_point_cloud = {3.0F, 50.0F};
    const vis::FreeCamera camera{in.global.orthographic, in.global.fovy, in.global.azimuth, in.global.elevation};
    return {out, camera};
}

}  // namespace mjcf2tsd
