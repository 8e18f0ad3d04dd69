#include <render_toolkit/visual/visual_config.hpp>

#include <algorithm>
#include <cmath>

namespace render_toolkit::visual {
namespace {

/// The working-resolution divisor of a resolution code.
std::uint32_t resolution_divisor(std::uint32_t code) {
    if (code <= 1) return 1;
    if (code == 2) return 2;
    if (code <= 4) return 4;
    return 8;
}

float finite_clamp(float value, float lo, float hi, float fallback) {
    return std::isfinite(value) ? std::clamp(value, lo, hi) : fallback;
}

}  // namespace

void VisualConfig::set_render_effect(bool ssao, const tarquen_scene_descriptor::visual::SsgiSettings& settings, bool oit,
                                     std::optional<std::uint32_t> resolution_override) {
    ssgi.resolution_scale = resolution_divisor(resolution_override.value_or(settings.resolution_scale));
    ssgi.num_ray = std::clamp<std::uint32_t>(settings.ray_count, 1, 16);
    ssgi.num_step = std::clamp<std::uint32_t>(settings.step_count, 1, 64);
    ssgi.thickness = finite_clamp(settings.thickness, 0.0f, 10.0f, 0.25f);
    ssgi.intensity = finite_clamp(settings.intensity, 0.0f, 16.0f, 1.0f);
    ssgi.gi_denoise_offset = std::min<std::uint32_t>(settings.gi_denoise_offset, 3);
    ssgi.r_denoise_offset = std::min<std::uint32_t>(settings.r_denoise_offset, 3);
    ssgi.r_num_step = std::clamp<std::uint32_t>(settings.r_ray_count, 1, 512);
    ssgi.target = Eigen::Vector4f::Zero();
    ssgi.viewport = Eigen::Vector4f::Zero();
    ssao_enabled = ssao;
    oit_enabled = oit;
    ssgi_enabled = settings.active;
}

}  // namespace render_toolkit::visual
