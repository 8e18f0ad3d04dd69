/*
 * Copies a scene's effect settings into the visual configuration, passing the global illumination
 * values through `ssgi::sanitized` before they are stored.
 */
#include <render_toolkit/visual/visual_config.hpp>

namespace render_toolkit::visual {

void VisualConfig::set_render_effect(bool ssao, const tarquen_scene_descriptor::visual::SsgiSettings& settings, bool oit,
                                     std::optional<std::uint32_t> resolution_override) {
    ssgi::ScreenSpaceGlobalIllumination requested;
    // The override replaces the scene's scale but is still rounded with the rest: an override of 3
    // is stored as 4.
    requested.resolution_scale = resolution_override.value_or(settings.resolution_scale);
    requested.num_ray = settings.ray_count;
    requested.num_step = settings.step_count;
    requested.thickness = settings.thickness;
    requested.intensity = settings.intensity;
    requested.gi_denoise_offset = settings.gi_denoise_offset;
    requested.r_num_step = settings.r_ray_count;
    requested.r_denoise_offset = settings.r_denoise_offset;
    ssgi = ssgi::sanitized(requested);
    ssao_enabled = ssao;
    oit_enabled = oit;
    // The values above are stored even when the effect is inactive.
    ssgi_enabled = settings.active;
}

}  // namespace render_toolkit::visual
