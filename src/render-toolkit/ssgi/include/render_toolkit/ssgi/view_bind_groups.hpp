#pragma once

// A view's bind groups of this frame, and what it keeps to make them: the
// buffers of its two view records and the depth pyramid's single-mip views.

#include <render_toolkit/ssgi/layout_names.hpp>

#include <render_platform/gpu/resources.hpp>

#include <vulkan/vulkan.h>

#include <array>
#include <cstddef>
#include <cstdint>

namespace render_toolkit::ssgi {

namespace gpu = render_platform::gpu;

/// The mips of the depth pyramid.
inline constexpr std::uint32_t kDepthPyramidMips = 7;

/// The groups, in the order a view keeps them.
enum class SsgiBindGroup : std::uint8_t {
    RENDER_TOOLKIT_SSGI_LAYOUT_GROUPS,
    ssr_temporal,
    denoise1,
    denoise2,
    denoise_dynamic,
    ssr_denoise1,
    ssr_denoise2,
    upsample,
    tile_compact,
    prepare_indirect_args,
    resolve,
};
inline constexpr std::size_t kSsgiBindGroupCount = 20;

/// The common group's dynamic offsets: view record, previous view record,
/// sample record, settings record.
using SsgiCommonOffsets = std::array<std::uint32_t, 4>;

struct ScreenSpaceGiBindGroups {
    /// VK_NULL_HANDLE for a group whose inputs the view frame lacks.
    std::array<VkDescriptorSet, kSsgiBindGroupCount> groups{};
    SsgiCommonOffsets common_offsets{};

    VkDescriptorSet group(SsgiBindGroup which) const noexcept { return groups[static_cast<std::size_t>(which)]; }
};

/// Kept by a view across frames.
struct SsgiViewBindings {
    /// This frame's and the previous frame's view record, each the view's own
    /// buffer (written by the node that binds it, so no view overwrites
    /// another's record before its passes ran).
    gpu::Buffer view_record;
    gpu::Buffer previous_view_record;
    /// The pyramid whose mips `pyramid_mips` are.
    gpu::Image pyramid;
    std::array<gpu::ImageView, kDepthPyramidMips> pyramid_mips;
};

}  // namespace render_toolkit::ssgi
