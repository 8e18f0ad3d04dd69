#pragma once

// World-major buffers in host memory that the shard devices fill from the
// bands they read back, each on its own thread, so that nothing is left to
// rearrange on the main device. A band of whole tile rows is a contiguous
// range of such a buffer. The batch outputs publish their buffers here; the
// renderer marks each one it filled completely this frame.

#include <vulkan/vulkan.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace basic_render::world_major {

/// One buffer: tile by tile, each tile row by row, channels interleaved;
/// `color_channels` of the colour image's texels (an rgba8_unorm image's as
/// floats; an r32_uint image's ids as they are, when `ids`), then the depth
/// image's value when `with_depth`.
struct WorldMajorWrite {
    /// The main device's images the buffer is made of (null when unused).
    VkImage color = VK_NULL_HANDLE;
    VkImage depth = VK_NULL_HANDLE;
    std::uint32_t color_channels = 0;
    bool ids = false;
    bool with_depth = false;
    std::uint32_t tiles_per_side = 1;
    std::uint32_t tile_width = 0, tile_height = 0;
    std::span<std::byte> destination;
    /// Set by the renderer: every pixel of the buffer was written this frame.
    bool written = false;

    std::uint32_t channels() const noexcept { return color_channels + (with_depth ? 1u : 0u); }
};

/// A resource; the renderer reads `writes` and sets their `written`.
struct WorldMajorWrites {
    std::vector<WorldMajorWrite> writes;
};

/// Writes rows `first_row` .. `first_row + rows` of a `width`-wide image
/// into `write.destination`: `color` holds those rows of rgba8_unorm (or
/// r32_uint) texels, `depth` of r32_float ones (either empty when unused).
void write_rows(const WorldMajorWrite& write, std::uint32_t width, std::uint32_t first_row, std::uint32_t rows,
                std::span<const std::byte> color, std::span<const std::byte> depth);

}  // namespace basic_render::world_major
