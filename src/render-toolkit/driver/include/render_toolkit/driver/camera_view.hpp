#pragma once

// Where a camera's image lies: its target's size and its viewport, in the
// pixels the drivers and the picking measure the cursor in.

#include <render_platform/app/transform.hpp>
#include <render_platform/app/world.hpp>
#include <render_platform/render/camera.hpp>
#include <render_platform/render/projection.hpp>

#include <Eigen/Core>

#include <optional>

namespace render_toolkit::driver::camera_view {

/// The camera's drawn rectangle in its target's physical pixels: its
/// viewport, else the whole target; none while the target is not available.
struct ViewRect {
    Eigen::Vector2f position = Eigen::Vector2f::Zero();
    Eigen::Vector2f size = Eigen::Vector2f::Zero();
    /// Physical pixels per logical one: the primary window's scale factor
    /// for a window target, 1 for an image.
    float scale_factor = 1.0f;
};

/// A world-space ray; `direction` has unit length.
struct Ray {
    Eigen::Vector3f origin = Eigen::Vector3f::Zero();
    Eigen::Vector3f direction = -Eigen::Vector3f::UnitZ();
};

/// The ray through `pixel` (from the image's top left) of a camera image of
/// `size` pixels: from the camera's position for a perspective projection,
/// from the near plane for an orthographic one.
Ray camera_ray(const render_platform::app::GlobalTransform& global, const render_platform::render::Projection& projection,
               const Eigen::Vector2f& pixel, const Eigen::Vector2f& size);

/// The ray through `cursor` (the target's physical pixels) of a camera at
/// `global` drawing into `rect`.
Ray view_ray(const ViewRect& rect, const render_platform::app::GlobalTransform& global,
             const render_platform::render::Projection& projection, const Eigen::Vector2f& cursor);

std::optional<ViewRect> view_rect(render_platform::app::World& world, const render_platform::render::Camera& camera);

/// The camera's viewport in a target of `whole` physical pixels, else the
/// whole target.
ViewRect view_rect(const render_platform::render::Camera& camera, const Eigen::Vector2f& whole, float scale_factor);

}  // namespace render_toolkit::driver::camera_view
