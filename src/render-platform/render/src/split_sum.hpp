#pragma once

// The split-sum table of environment lighting: for the view angle and the
// perceptual roughness, the scale and bias that turn a surface's F0 into its
// specular reflectance under a uniform environment, with the shading's own
// GGX distribution, Smith visibility and Schlick Fresnel.

#include <cstdint>
#include <vector>

namespace render_platform::render::detail {

/// `size` x `size` texels of rgba floats (scale, bias, 0, 1): column i at
/// n.v = i / (size - 1), row j at perceptual roughness j / (size - 1).
std::vector<float> split_sum_table(std::uint32_t size);

}  // namespace render_platform::render::detail
