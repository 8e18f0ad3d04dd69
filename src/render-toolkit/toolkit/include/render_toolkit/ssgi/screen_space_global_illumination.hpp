#pragma once

// Screen-space global illumination and reflection settings of a camera. The
// field order is the layout of the GPU uniform record: eight 4-byte scalars,
// then `target` at byte 32 and `viewport` at byte 48.

#include <render_platform/app/reflect.hpp>

#include <Eigen/Core>

#include <cstddef>
#include <cstdint>
#include <optional>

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

/// The legal scale a requested one rises to: below 2 gives 1, 2 gives 2,
/// 3 and 4 give 4, 5 and above give 8.
std::uint32_t legal_resolution_scale(std::uint32_t requested) noexcept;

/// The settings with every value in its range: the scale legal, `num_ray`
/// 1..16, `num_step` 1..64, `r_num_step` 1..512, the denoise offsets at most
/// 3, `thickness` 0..10 and `intensity` 0..16 (not finite: their defaults).
/// `target` and `viewport` are kept.
ScreenSpaceGlobalIllumination sanitized(const ScreenSpaceGlobalIllumination& settings) noexcept;

/// The scale to trace at for a window of `pixels` physical pixels: the
/// legal form of `requested`, coarsened to at least 2 above 1920 x 1080, 4
/// above 2560 x 1440 and 8 above 7680 x 4320 (strictly above).
std::uint32_t effective_resolution_scale(std::uint64_t pixels, std::uint32_t requested) noexcept;

/// The four legal scales by name; the discriminant is the scale.
enum class ScreenSpaceGlobalIlluminationResolution : std::uint8_t { Full = 1, Half = 2, Quarter = 4, Eighth = 8 };

/// A bilateral blur's step and extent: taps at k * `radius` on both sides
/// for k = 1 to `range` / 2.
struct DenoiseParams {
    Eigen::Vector2i radius = Eigen::Vector2i::Zero();
    std::int32_t range = 0;
    friend bool operator==(const DenoiseParams&, const DenoiseParams&) = default;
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
    friend bool operator==(const SampleData&, const SampleData&) = default;
};
static_assert(sizeof(SampleData) == 24 && offsetof(SampleData, offset) == 8 && offsetof(SampleData, subframe_offset) == 16);

}  // namespace render_toolkit::ssgi

namespace render_platform::app {

template <>
struct Reflect<render_toolkit::ssgi::ScreenSpaceGlobalIlluminationResolution> {
    static const TypeInfo& info();
    static DynamicValue to_dynamic(const render_toolkit::ssgi::ScreenSpaceGlobalIlluminationResolution& value);
    static std::optional<render_toolkit::ssgi::ScreenSpaceGlobalIlluminationResolution> from_dynamic(const DynamicValue& value);
};

// The three records are reflected field by field in declared order; a
// missing field takes its default, a vector is a record of its lanes `x`,
// `y`, `z`, `w`.
template <>
struct Reflect<render_toolkit::ssgi::ScreenSpaceGlobalIllumination> {
    static const TypeInfo& info();
    static DynamicValue to_dynamic(const render_toolkit::ssgi::ScreenSpaceGlobalIllumination& value);
    static std::optional<render_toolkit::ssgi::ScreenSpaceGlobalIllumination> from_dynamic(const DynamicValue& value);
};

template <>
struct Reflect<render_toolkit::ssgi::SampleData> {
    static const TypeInfo& info();
    static DynamicValue to_dynamic(const render_toolkit::ssgi::SampleData& value);
    static std::optional<render_toolkit::ssgi::SampleData> from_dynamic(const DynamicValue& value);
};

template <>
struct Reflect<render_toolkit::ssgi::DenoiseParams> {
    static const TypeInfo& info();
    static DynamicValue to_dynamic(const render_toolkit::ssgi::DenoiseParams& value);
    static std::optional<render_toolkit::ssgi::DenoiseParams> from_dynamic(const DynamicValue& value);
};

}  // namespace render_platform::app
