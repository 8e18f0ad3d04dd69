#pragma once

// The UI records the camera commands and widgets write; the window shell
// lays them out and draws them.

#include <render_platform/app/entity.hpp>
#include <render_platform/app/handle.hpp>
#include <render_platform/render/image.hpp>

#include <Eigen/Core>

#include <string>

namespace zirivirid::widget {

/// A UI length.
struct UiVal {
    enum class Unit { Auto, Px, Percent, Vw, Vh, VMin, VMax };
    Unit unit = Unit::Auto;
    float value = 0.0f;
    friend bool operator==(const UiVal&, const UiVal&) = default;
};

/// Left, right, top, bottom, width and height of a node.
struct UiRect {
    UiVal left, right, top, bottom, width, height;
    friend bool operator==(const UiRect&, const UiRect&) = default;
};

/// A UI node placed absolutely by its lengths, with a border of `border`
/// on every side.
struct UiNode {
    UiRect rect;
    UiVal border;
};

/// Linear RGBA on all four sides.
struct BorderColor {
    Eigen::Vector4f color = Eigen::Vector4f::Zero();
};

/// A node that shows one camera's rendered image.
struct CameraViewportNode {
    render_platform::app::Entity camera;
};

/// A node that shows an image of the image store, at the image's own size
/// unless the node's lengths say otherwise.
struct ImageNode {
    render_platform::app::Handle<render_platform::render::Image> image;
};

/// Text drawn at a node's top left corner in the GUI's font at `font_size`
/// pixels, white; lines break at '\n'.
struct UiText {
    std::string text;
    float font_size = 15.0f;
};

/// The camera on whose view a UI node is drawn.
struct UiTargetCamera {
    render_platform::app::Entity camera;
};

}  // namespace zirivirid::widget
