#pragma once

// What the world tells the splat renderer: cloud entities (a handle of a
// decoded cloud and how to draw it), and the cameras that draw splats.

#include <splat_render/cloud.hpp>

#include <render_platform/app/handle.hpp>

#include <cstddef>
#include <cstdint>

namespace splat_render {

/// On a cloud entity, beside its transform, visibility and render layers.
struct PlanarGaussian3dHandle {
    render_platform::app::Handle<PlanarGaussian3d> handle;
};

/// How a cloud entity is drawn. Clouds are drawn as they stand at time 0:
/// the animation fields are carried, not played.
struct CloudSettings {
    /// Multiplies every splat's opacity.
    float global_opacity = 1.0f;
    /// Multiplies every splat's scales.
    float global_scale = 1.0f;
    /// Each splat's quad ends where its opacity falls below 1/255 instead
    /// of at three standard deviations.
    bool opacity_adaptive_radius = true;
    /// A bounding-box display; not drawn.
    bool aabb = false;
    std::uint32_t num_classes = 1;
    float time = 0.0f;
    float time_scale = 1.0f;
    float time_start = 0.0f;
    float time_stop = 1.0f;
    friend bool operator==(const CloudSettings&, const CloudSettings&) = default;
};

/// Marks a camera that draws splats. The renderer clears `warmup` once the
/// camera's first sorted frame has been drawn.
struct GaussianCamera {
    bool warmup = false;
};

/// A splat camera's sort state: its index among the splat cameras, and
/// whether its splats are to be sorted again (the renderer lowers it).
struct GaussianCameraSort {
    std::size_t camera_index = 0;
    bool resort = false;
};

}  // namespace splat_render
