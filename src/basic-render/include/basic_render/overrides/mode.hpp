#pragma once

// The per-view switch of the override pass: a camera's render mode, the
// images it renders into, and the predicate that says whether a view is
// drawn through the override pipelines at all.

#include <render_platform/render/image.hpp>

#include <render_platform/app/handle.hpp>

#include <array>
#include <cstdint>
#include <optional>

namespace basic_render::overrides {

/// What a camera renders (a component). A non-batched camera in `Rgb` or
/// `RgbDepth` is not overridden: the render step draws it as usual.
enum class CameraRenderMode : std::uint8_t {
    Rgb = 0,
    /// Tag + 1 of the nearest tagged mesh into an r32uint image, 0 elsewhere.
    Segmentation = 1,
    /// Distance along the view axis into an r32float image.
    Depth = 2,
    /// Batched views only: the colour of `Rgb` and the distance of `Depth`.
    RgbDepth = 3,
};

/// Batched views always go through the override pass; others only in the
/// segmentation and depth modes.
constexpr bool is_overridden(CameraRenderMode mode, bool batched) noexcept {
    return batched || mode == CameraRenderMode::Segmentation || mode == CameraRenderMode::Depth;
}

}  // namespace basic_render::overrides

namespace basic_render::overrides::types {

/// The override images of a camera (a component). `target`: r32uint in
/// segmentation mode, rgba8unorm for a batched colour view; `depth_target`:
/// r32float, for the depth modes. Both must be `size`, the size of the
/// override depth texture; a zero side removes the pass.
struct OverridePass {
    std::optional<render_platform::app::Handle<render_platform::render::Image>> target;
    std::optional<render_platform::app::Handle<render_platform::render::Image>> depth_target;
    std::array<std::uint32_t, 2> size{0, 0};
};

}  // namespace basic_render::overrides::types
