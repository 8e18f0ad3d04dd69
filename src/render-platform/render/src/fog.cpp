/*
 * Writes a view's fog fields, with the first falloff value as the mode: 0 for none, 1 for linear,
 * 2 for exponential. The fields are zeroed first and filled last, so each early return leaves a
 * view without fog.
 */
#include <render_platform/render/pbr_records.hpp>

#include <algorithm>
#include <cmath>
#include <variant>

namespace render_platform::render {

void write_fog(const DistanceFog* fog, GpuView& view) {
    for (float* field : {view.fog_color, view.fog_directional_light, view.fog_falloff}) {
        for (int i = 0; i < 4; ++i) field[i] = 0.0f;
    }
    if (fog == nullptr) return;
    float falloff[4] = {0.0f, 0.0f, 0.0f, std::max(fog->directional_light_exponent, 0.0f)};
    if (const auto* linear = std::get_if<FogLinear>(&fog->falloff)) {
        // An end not past the start would divide by zero: a step at the start.
        falloff[0] = 1.0f;
        falloff[1] = linear->start;
        // A start of 10 with an end of 5 is stored as 10 and 10.
        falloff[2] = std::max(linear->end, linear->start);
    } else {
        const float density = std::get<FogExponential>(fog->falloff).density;
        // Written as a negation so that a NaN density is turned away along with zero and negative
        // ones.
        if (!(density > 0.0f)) return;
        falloff[0] = 2.0f;
        falloff[1] = density;
    }
    const auto finite = [](const float* values, int count) {
        for (int i = 0; i < count; ++i) {
            if (!std::isfinite(values[i])) return false;
        }
        return true;
    };
    // One value that is not finite drops the whole fog, since it would spread to the pixels. This
    // also catches a NaN exponent, which std::max above lets through.
    if (!finite(fog->color.data(), 4) || !finite(fog->directional_light_color.data(), 4) || !finite(falloff, 4)) return;
    for (int i = 0; i < 4; ++i) {
        view.fog_color[i] = fog->color[i];
        view.fog_directional_light[i] = fog->directional_light_color[i];
        view.fog_falloff[i] = falloff[i];
    }
}

}  // namespace render_platform::render
