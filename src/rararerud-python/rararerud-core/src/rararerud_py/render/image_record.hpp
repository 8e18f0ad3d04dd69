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

using vorrik_render::asset::image::channel_count;
using vorrik_render::asset::image::to_8bit_samples;

/// Whether `atlas` names tiles that all lie inside `image`, with at least one
/// instance and no more than the grid holds.
bool atlas_fits(const AtlasLayout& atlas, const DynamicImage& image) noexcept;

}  // namespace rararerud_py::render
