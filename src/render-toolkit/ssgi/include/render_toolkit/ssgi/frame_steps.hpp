#pragma once

// The whole frame of the effect for one view as a fixed sequence of steps:
// compute passes (each its own pass, with its pipeline, group 0, and a
// direct or indirect dispatch), the counter clears that start each ray
// kind's compaction, and the two history copies. The recorder walks it.

#include <render_toolkit/ssgi/frame_preparation.hpp>
#include <render_toolkit/ssgi/pipelines.hpp>
#include <render_toolkit/ssgi/screen_space_global_illumination.hpp>
#include <render_toolkit/ssgi/view_bind_groups.hpp>

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace render_toolkit::ssgi {

enum class SsgiStepKind : std::uint8_t { compute, clear_counters, copy };

/// Direct (x, y, 1), or indirect from the compaction's arguments: bytes 0-11
/// (64 rays a group) or 12-23 (one 8 x 8 tile a group).
enum class SsgiDispatch : std::uint8_t { direct, rays, tiles };

inline constexpr std::uint64_t kRayArgumentsOffset = 0;
inline constexpr std::uint64_t kTileArgumentsOffset = 12;

struct SsgiStep {
    SsgiStepKind kind = SsgiStepKind::compute;
    std::string_view label;
    SsgiPipeline pipeline = SsgiPipeline::depth_pyramid;
    SsgiBindGroup group = SsgiBindGroup::common;
    /// The bilateral passes' record of the denoise parameter buffer (0 to 7).
    std::optional<std::uint32_t> denoise_record;
    SsgiDispatch dispatch = SsgiDispatch::direct;
    std::uint32_t x = 1, y = 1;
    /// A copy's mip 0 from `source` over the whole of `target`.
    SsgiTexture source = SsgiTexture::temp, target = SsgiTexture::temp;
    friend bool operator==(const SsgiStep&, const SsgiStep&) = default;
};

/// The first of the two records a bilateral pair with denoise offset
/// `offset` (above 0) uses: 2m - 2 with m = min(offset, 3).
std::uint32_t bilateral_pair_record(std::uint32_t offset) noexcept;

/// The frame's steps for `settings`' denoise offsets, a viewport of
/// `viewport` pixels and a depth pyramid of `pyramid` texels, into `steps`
/// (cleared first; its capacity is kept from frame to frame).
void ssgi_frame_steps(const ScreenSpaceGlobalIllumination& settings, const Size2& viewport, const Size2& pyramid,
                      std::vector<SsgiStep>& steps);

/// The dynamic offset of denoise record `record`; the buffer always holds
/// eight, so fewer is an internal error (thrown).
std::uint32_t denoise_record_offset(std::span<const std::uint32_t> offsets, std::uint32_t record);

}  // namespace render_toolkit::ssgi
