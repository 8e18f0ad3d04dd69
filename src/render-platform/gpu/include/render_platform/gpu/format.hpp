#pragma once

// The texel formats of the layer and what each one is in Vulkan.

#include <vulkan/vulkan.h>

#include <cstdint>
#include <string_view>

namespace render_platform::gpu {

/// `bgra8_srgb` is the window swapchain's format.
enum class Format : std::uint8_t {
    rgba8_unorm, rgba8_srgb, rgba16_float, r32_float, r32_uint, d32_float, bc3_unorm, bc3_srgb, rgba32_float, bgra8_srgb,
    d16_unorm, rg16_float, rgba32_uint, r16_float, r16_uint
};

struct FormatInfo {
    VkFormat vk;
    std::string_view name;
    std::uint32_t block_bytes;   // bytes of one texel, or of one 4 x 4 block when compressed
    std::uint32_t block_extent;  // 1, or 4 when compressed
    bool depth;
    bool integer;
};

const FormatInfo& format_info(Format format);

/// The extent of mip level `mip` of an extent.
constexpr std::uint32_t mip_extent(std::uint32_t extent, std::uint32_t mip) {
    return extent >> mip > 0 ? extent >> mip : 1;
}

/// Bytes of a `width` x `height` layer, tightly packed.
std::uint64_t layer_bytes(Format format, std::uint32_t width, std::uint32_t height);

}  // namespace render_platform::gpu
