#pragma once

// The CPU side of one picture is the render client's image record: its
// pixels in any of ten layouts, or none when they are not kept on the CPU,
// and an optional per-instance atlas layout (one tile per simulated world).

#include <vorrik_render/asset/image.hpp>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace rararerud_py::render {

using vorrik_render::asset::image::AtlasLayout;
using vorrik_render::asset::image::DynamicImage;
using vorrik_render::asset::image::PixelLayout;
using ImageRecord = vorrik_render::asset::image::Image;

/// Gray 1, gray with alpha 2, RGB 3, RGBA 4.
std::size_t channel_count(PixelLayout layout) noexcept;

/// The samples as 8-bit values with the layout's own channel count, rows top
/// to bottom: 16-bit and float samples scaled to 0..255 and rounded (floats
/// clamped to [0, 1] first).
std::vector<std::uint8_t> to_8bit_samples(const DynamicImage& image);

/// Whether `atlas` names tiles that all lie inside `image`, with at least one
/// instance and no more than the grid holds.
bool atlas_fits(const AtlasLayout& atlas, const DynamicImage& image) noexcept;

}  // namespace rararerud_py::render
