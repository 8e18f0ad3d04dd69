/*
 * Builds a color from four components, throwing ColorRangeError if one lies outside 0 to 1.
 */
#include "tarquen_scene_descriptor/visual/color.hpp"

#include "vorrik_utils/format.hpp"

namespace tarquen_scene_descriptor::visual {

Color Color::make(const std::array<float, 4>& rgba) {
    for (const float component : rgba) {
        // Written as a negated range test so that NaN, which fails both comparisons, is refused.
        if (!(component >= 0.0f && component <= 1.0f)) {
            throw ColorRangeError("Color must be in the range 0.0..=1.0:" +
                                  vorrik_utils::format::list(rgba, vorrik_utils::format::debug_f32));
        }
    }
    return {rgba};
}

}  // namespace tarquen_scene_descriptor::visual
