/*
 * Describes the supported pixel formats in one table and computes from it how many bytes a tightly
 * packed layer takes.
 */
#include "render_platform/gpu/format.hpp"

#include <array>

namespace render_platform::gpu {
namespace {

// Format values index this table directly, so the rows must stay in the order of the enum. The two
// numbers are bytes per block and block edge in texels; the flags mark depth and integer formats.
constexpr std::array<FormatInfo, 15> infos{{
    {VK_FORMAT_R8G8B8A8_UNORM, "rgba8unorm", 4, 1, false, false},
    {VK_FORMAT_R8G8B8A8_SRGB, "rgba8unorm-srgb", 4, 1, false, false},
    {VK_FORMAT_R16G16B16A16_SFLOAT, "rgba16float", 8, 1, false, false},
    {VK_FORMAT_R32_SFLOAT, "r32float", 4, 1, false, false},
    {VK_FORMAT_R32_UINT, "r32uint", 4, 1, false, true},
    {VK_FORMAT_D32_SFLOAT, "depth32float", 4, 1, true, false},
    {VK_FORMAT_BC3_UNORM_BLOCK, "bc3-rgba-unorm", 16, 4, false, false},
    {VK_FORMAT_BC3_SRGB_BLOCK, "bc3-rgba-unorm-srgb", 16, 4, false, false},
    {VK_FORMAT_R32G32B32A32_SFLOAT, "rgba32float", 16, 1, false, false},
    {VK_FORMAT_B8G8R8A8_SRGB, "bgra8unorm-srgb", 4, 1, false, false},
    {VK_FORMAT_D16_UNORM, "depth16unorm", 2, 1, true, false},
    {VK_FORMAT_R16G16_SFLOAT, "rg16float", 4, 1, false, false},
    {VK_FORMAT_R32G32B32A32_UINT, "rgba32uint", 16, 1, false, true},
    {VK_FORMAT_R16_SFLOAT, "r16float", 2, 1, false, false},
    {VK_FORMAT_R16_UINT, "r16uint", 2, 1, false, true},
}};

}  // namespace

const FormatInfo& format_info(Format format) { return infos[static_cast<std::size_t>(format)]; }

// Sizes round up to whole blocks. A 10x6 BC3 layer has (10+3)/4 = 3 columns and (6+3)/4 = 2 rows,
// so 3*2*16 = 96 bytes.
std::uint64_t layer_bytes(Format format, std::uint32_t width, std::uint32_t height) {
    const FormatInfo& info = format_info(format);
    const std::uint64_t columns = (width + info.block_extent - 1) / info.block_extent;
    const std::uint64_t rows = (height + info.block_extent - 1) / info.block_extent;
    return columns * rows * info.block_bytes;
}

}  // namespace render_platform::gpu
