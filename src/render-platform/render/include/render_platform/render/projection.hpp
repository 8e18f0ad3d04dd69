#pragma once

// Projections into Vulkan clip space with reversed depth: a point at the near
// plane gets depth 1 and depth falls towards 0 with distance. The perspective
// projection has no far plane, so depth is near / distance and a pixel that
// nothing covered (depth 0) lies at infinite distance. Clip y points up; the
// vertex stage flips it for Vulkan's downward framebuffer y.

#include <Eigen/Core>

#include <variant>

namespace render_platform::render {

struct PerspectiveProjection {
    /// Vertical field of view in radians.
    float fov = 0.785398163f;
    /// Width over height; set from the target's size each frame.
    float aspect_ratio = 1.0f;
    float near = 0.1f;
    /// Where drawings of the camera's frustum end, and where the skybox is
    /// placed, so the distance fog sees the sky there; the projection itself
    /// has no far plane.
    float far = 1000.0f;

    Eigen::Matrix4f matrix() const;
    /// The view distance (along -Z) of a depth value; +inf for depth 0.
    float view_distance(float depth) const noexcept;
};

/// How an orthographic view's extent follows the target.
struct ScalingWindowSize {
    /// Pixels per world unit.
    float pixels_per_unit = 1.0f;
};
struct ScalingFixedVertical {
    /// The view's height in world units; the width follows the aspect ratio.
    float viewport_height = 1.0f;
};
using ScalingMode = std::variant<ScalingWindowSize, ScalingFixedVertical>;

struct OrthographicProjection {
    float near = 0.0f;
    float far = 1000.0f;
    ScalingMode scaling_mode = ScalingWindowSize{};
    /// Multiplies the extent.
    float scale = 1.0f;
    /// Half extents of the view in world units, set from the target each frame.
    float half_width = 0.5f;
    float half_height = 0.5f;

    Eigen::Matrix4f matrix() const;
    float view_distance(float depth) const noexcept;
};

/// The projection of a camera (a component).
struct Projection {
    std::variant<PerspectiveProjection, OrthographicProjection> kind = PerspectiveProjection{};

    Eigen::Matrix4f matrix() const;
    float view_distance(float depth) const noexcept;
    /// Fits the projection to a target of `width` x `height` pixels.
    void update(float width, float height);
};

}  // namespace render_platform::render
