#pragma once

// Small encoded and raw images for the texture tests.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace render_toolkit::io::texture::testing {

/// Width x height RGBA8 with smooth, photo-like content and some noise.
std::vector<std::uint8_t> photo_like(std::uint32_t width, std::uint32_t height, std::uint32_t seed = 1);
/// One colour everywhere.
std::vector<std::uint8_t> flat(std::uint32_t width, std::uint32_t height, std::array<std::uint8_t, 4> rgba);
/// PNG, JPEG or Radiance HDR file bytes of RGBA8 / RGB float pixels.
std::vector<std::uint8_t> encode_png(const std::vector<std::uint8_t>& rgba, std::uint32_t width, std::uint32_t height);
std::vector<std::uint8_t> encode_jpeg(const std::vector<std::uint8_t>& rgba, std::uint32_t width, std::uint32_t height);
std::vector<std::uint8_t> encode_hdr(const std::vector<float>& rgb, std::uint32_t width, std::uint32_t height);

}  // namespace render_toolkit::io::texture::testing
