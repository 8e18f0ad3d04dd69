#pragma once

// Screen-space ambient occlusion of a camera: horizon-based occlusion along
// slices of the view. Only the settings live here; the pass reads them.

#include <cstdint>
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
    /// World-space radius of the occlusion search.
    float radius = 0.5f;
    /// Thickness assumed behind every depth sample, in view-space units.
    float constant_object_thickness = 0.25f;

    friend bool operator==(const ScreenSpaceAmbientOcclusion&, const ScreenSpaceAmbientOcclusion&) = default;
};

}  // namespace render_toolkit::ssao
