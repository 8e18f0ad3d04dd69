#pragma once

// The resampling filters of the mip chains.

#include <render_toolkit/io/texture/decode.hpp>

#include <cstdint>
#include <vector>

namespace render_toolkit::io::texture {

/// RGBA8 resized with a Catmull-Rom filter, edges clamped, alpha not premultiplied.
std::vector<std::uint8_t> resize_catmull_rom(const std::uint8_t* rgba, std::uint32_t width, std::uint32_t height, std::uint32_t out_width,
                                             std::uint32_t out_height);

/// Resized with a Gaussian filter (sigma 0.5 source pixels, support 3),
/// widened by the scale when shrinking; same layout as the input.
DynamicImage resize_gaussian(const DynamicImage& image, std::uint32_t out_width, std::uint32_t out_height);

}  // namespace render_toolkit::io::texture
