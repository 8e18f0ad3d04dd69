#pragma once

// Screen-space global illumination and reflection settings of a camera. The
// field order is the layout of the GPU uniform record: eight 4-byte scalars,
// then `target` at byte 32 and `viewport` at byte 48.

#include <Eigen/Core>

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

}  // namespace render_toolkit::ssgi
