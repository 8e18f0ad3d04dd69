/*
 * Builds a range from ordered bounds; equal bounds pass, and NaN on either side throws.
 */
#include "tarquen_scene_descriptor/physics.hpp"

namespace tarquen_scene_descriptor::physics {

Range Range::make(float lower, float upper) {
    if (!(upper >= lower)) throw RangeError();
    return {lower, upper};
}

}  // namespace tarquen_scene_descriptor::physics
