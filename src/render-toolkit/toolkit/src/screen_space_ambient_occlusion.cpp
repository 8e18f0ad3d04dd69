#include <render_toolkit/ssao/screen_space_ambient_occlusion.hpp>

namespace render_toolkit::ssao {
namespace {

struct Counts {
    std::uint32_t slices;
    std::uint32_t samples;
};

Counts counts(const ScreenSpaceAmbientOcclusionQualityLevel& level) {
    using L = ScreenSpaceAmbientOcclusionQualityLevel;
    return std::visit(
        [](const auto& v) -> Counts {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, L::Low>) return {1, 2};
            if constexpr (std::is_same_v<V, L::Medium>) return {2, 2};
            if constexpr (std::is_same_v<V, L::High>) return {3, 3};
            if constexpr (std::is_same_v<V, L::Ultra>) return {9, 3};
            if constexpr (std::is_same_v<V, L::Custom>) return {v.slice_count, v.samples_per_slice_side};
        },
        level.value);
}

}  // namespace

std::uint32_t ScreenSpaceAmbientOcclusionQualityLevel::slice_count() const { return counts(*this).slices; }

std::uint32_t ScreenSpaceAmbientOcclusionQualityLevel::samples_per_slice_side() const { return counts(*this).samples; }

}  // namespace render_toolkit::ssao
