#pragma once

// Screen-space global illumination and reflection settings of a camera. The
// field order is the layout of the GPU uniform record: eight 4-byte scalars,
// then `target` at byte 32 and `viewport` at byte 48.

#include <Eigen/Core>

#include <cstddef>
#include <cstdint>

namespace render_toolkit::ssgi {

struct ScreenSpaceGlobalIllumination {
    /// Divisor of the working resolution of the traces (1, 2, 4 or 8).
    std::uint32_t resolution_scale = 2;
    /// Slices of the indirect-diffuse horizon scan per traced pixel.
    std::uint32_t num_ray = 2;
    /// Samples along each slice.
    std::uint32_t num_step = 8;
    /// Assumed surface thickness in view-space units.
    float thickness = 0.25f;
    float intensity = 1.0f;
    std::uint32_t gi_denoise_offset = 3;
    /// Ray-march steps of the reflection ray.
    std::uint32_t r_num_step = 32;
    std::uint32_t r_denoise_offset = 3;
    /// (width, height, 1/width, 1/height) of the render target; the renderer
    /// fills it every frame.
    Eigen::Vector4f target = Eigen::Vector4f::Zero();
    /// The same of the viewport.
    Eigen::Vector4f viewport = Eigen::Vector4f::Zero();

    friend bool operator==(const ScreenSpaceGlobalIllumination&, const ScreenSpaceGlobalIllumination&) = default;
};

/// The passes' uniform record is the component itself, laid out for std140.
using SsgiSettings = ScreenSpaceGlobalIllumination;
static_assert(sizeof(SsgiSettings) == 64 && offsetof(SsgiSettings, target) == 32 && offsetof(SsgiSettings, viewport) == 48);

/// A bilateral blur's step and extent: taps at k * `radius` on both sides
/// for k = 1 to `range` / 2.
struct DenoiseParams {
    Eigen::Vector2i radius = Eigen::Vector2i::Zero();
    std::int32_t range = 0;
};
static_assert(sizeof(DenoiseParams) == 12 && offsetof(DenoiseParams, range) == 8);

/// A view's sampling state of this frame.
struct SampleData {
    /// Frame counter of the sequence, 0 to 64 * resolution_scale - 1.
    std::uint32_t index = 0;
    /// Which pixel of each resolution_scale-square block is traced.
    std::uint32_t subframe = 0;
    /// Per-frame offset in [0, 1) added to the blue noise.
    Eigen::Vector2f offset = Eigen::Vector2f::Zero();
    /// Whole-pixel offset of the traced pixel inside its block.
    Eigen::Vector2f subframe_offset = Eigen::Vector2f::Zero();
};
static_assert(sizeof(SampleData) == 24 && offsetof(SampleData, offset) == 8 && offsetof(SampleData, subframe_offset) == 16);

}  // namespace render_toolkit::ssgi
