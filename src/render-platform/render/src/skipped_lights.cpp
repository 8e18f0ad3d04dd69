/*
 * Marks, for one mesh, the lights whose render layers do not meet its own, as bits in four words:
 * the first for directional lights, the next two for point lights, the last left zero.
 */
#include <render_platform/render/pbr_records.hpp>

namespace render_platform::render {

// One word holds 32 directional lights, two hold 64 point lights.
static_assert(MAX_DIRECTIONAL_LIGHTS <= 32 && MAX_POINT_LIGHTS <= 64, "a light's bit in GpuDraw::skipped_lights");

void skipped_lights(const ViewLightLayers& lights, const app::RenderLayers* mesh_layers, std::uint32_t out[4]) noexcept {
    out[0] = out[1] = out[2] = out[3] = 0;
    const app::RenderLayers& mesh = app::layers_or_default(mesh_layers);
    // The common scene: every light and mesh on layer 0, so every light lights every mesh.
    if (lights.all_on_layer_zero && mesh.contains(0)) return;
    for (std::uint32_t i = 0; i < lights.directional_count; ++i) {
        if (!app::layers_or_default(lights.directional[i]).intersects(mesh)) out[0] |= 1u << i;
    }
    for (std::uint32_t i = 0; i < lights.point_count; ++i) {
        // Point light 40 sets bit 8 of out[2].
        if (!app::layers_or_default(lights.points[i]).intersects(mesh)) out[1 + i / 32] |= 1u << (i % 32);
    }
}

}  // namespace render_platform::render
