#pragma once

// The CPU side of one picture: its pixels in any layout of the image library,
// or none when they are not kept on the CPU, and an optional per-instance
// atlas layout (one tile per simulated world).

#include <render_toolkit/io/texture/decode.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace rararerud_py::render {

using render_toolkit::io::texture::DynamicImage;
using render_toolkit::io::texture::PixelLayout;

/// Tile i lies at column i mod columns, row i div columns.
struct AtlasLayout {
    std::uint32_t tile_width = 0;
    std::uint32_t tile_height = 0;
    std::uint32_t columns = 0;
    std::uint32_t rows = 0;
    std::uint32_t instances = 0;
};

struct ImageRecord {
    std::optional<DynamicImage> pixels;
    std::optional<AtlasLayout> atlas;
};

/// The samples as 8-bit values with the layout's own channel count, rows top
/// to bottom: 16-bit and float samples scaled to 0..255 and rounded (floats
/// clamped to [0, 1] first).
std::vector<std::uint8_t> to_8bit_samples(const DynamicImage& image);

/// Whether `atlas` names tiles that all lie inside `image`, with at least one
/// instance and no more than the grid holds.
bool atlas_fits(const AtlasLayout& atlas, const DynamicImage& image) noexcept;

}  // namespace rararerud_py::render
