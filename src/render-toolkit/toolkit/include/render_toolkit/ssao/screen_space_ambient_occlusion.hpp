#pragma once

// Screen-space ambient occlusion of a camera: horizon-based occlusion along
// slices of the view, the occluded sectors of each slice kept as a bit mask.
// The settings and the uniform records of the passes live here.

#include <render_platform/app/reflect.hpp>

#include <Eigen/Core>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <variant>

namespace render_toolkit::ssao {

struct ScreenSpaceAmbientOcclusionQualityLevel {
    struct Low {
        friend bool operator==(const Low&, const Low&) = default;
    };
    struct Medium {
        friend bool operator==(const Medium&, const Medium&) = default;
    };
    struct High {
        friend bool operator==(const High&, const High&) = default;
    };
    struct Ultra {
        friend bool operator==(const Ultra&, const Ultra&) = default;
    };
    struct Custom {
        /// Higher slice count means less noise, but worse performance.
        std::uint32_t slice_count = 0;
        /// Samples per slice side is also tweakable, but recommended to be left at 2 or 3.
        std::uint32_t samples_per_slice_side = 0;
        friend bool operator==(const Custom&, const Custom&) = default;
    };

    std::variant<Low, Medium, High, Ultra, Custom> value{High{}};

    /// Slices scanned per pixel: 1, 2, 3, 9, or the custom count.
    std::uint32_t slice_count() const;
    /// Samples on each side of a slice: 2, 2, 3, 3, or the custom count.
    std::uint32_t samples_per_slice_side() const;

    friend bool operator==(const ScreenSpaceAmbientOcclusionQualityLevel&,
                           const ScreenSpaceAmbientOcclusionQualityLevel&) = default;
};

struct ScreenSpaceAmbientOcclusion {
    ScreenSpaceAmbientOcclusionQualityLevel quality_level;
    /// Radius of the sampled neighbourhood in view-space units (the shader
    /// uses at least 0.0001).
    float radius = 0.7285f;
    /// Thickness assumed behind every depth sample, in view-space units.
    float constant_object_thickness = 0.25f;

    friend bool operator==(const ScreenSpaceAmbientOcclusion&, const ScreenSpaceAmbientOcclusion&) = default;
};

/// Sizes in physical pixels of the whole target a view draws into and of
/// the view's own viewport inside it; the passes' uniform record.
struct ViewportSize {
    Eigen::Vector2f target = Eigen::Vector2f::Zero();
    Eigen::Vector2f viewport = Eigen::Vector2f::Zero();

    friend bool operator==(const ViewportSize&, const ViewportSize&) = default;
};
static_assert(sizeof(ViewportSize) == 16 && offsetof(ViewportSize, viewport) == 8);

/// The occlusion pass's uniform: the component's radius and thickness.
struct SsaoSettings {
    float radius = 0.0f;
    float thickness = 0.0f;
};
static_assert(sizeof(SsaoSettings) == 8 && offsetof(SsaoSettings, thickness) == 4);

}  // namespace render_toolkit::ssao

namespace render_platform::app {

template <>
struct Reflect<render_toolkit::ssao::ScreenSpaceAmbientOcclusionQualityLevel> {
    static const TypeInfo& info();
    static DynamicValue to_dynamic(const render_toolkit::ssao::ScreenSpaceAmbientOcclusionQualityLevel& value);
    static std::optional<render_toolkit::ssao::ScreenSpaceAmbientOcclusionQualityLevel> from_dynamic(const DynamicValue& value);
};

/// A missing field takes the component's default.
template <>
struct Reflect<render_toolkit::ssao::ScreenSpaceAmbientOcclusion> {
    static const TypeInfo& info();
    static DynamicValue to_dynamic(const render_toolkit::ssao::ScreenSpaceAmbientOcclusion& value);
    static std::optional<render_toolkit::ssao::ScreenSpaceAmbientOcclusion> from_dynamic(const DynamicValue& value);
};

/// Each size is a record of the floats `x` and `y`; a missing one is zero.
template <>
struct Reflect<render_toolkit::ssao::ViewportSize> {
    static const TypeInfo& info();
    static DynamicValue to_dynamic(const render_toolkit::ssao::ViewportSize& value);
    static std::optional<render_toolkit::ssao::ViewportSize> from_dynamic(const DynamicValue& value);
};

}  // namespace render_platform::app
