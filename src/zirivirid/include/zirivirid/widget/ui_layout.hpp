#pragma once

// Where a UI node lands in the view it is drawn on: its lengths resolved
// against the view's size and its content.

#include <zirivirid/widget/ui.hpp>

#include <Eigen/Core>

namespace zirivirid::widget {

/// A rectangle in pixels of the view, from its top left corner.
struct UiBox {
    Eigen::Vector2f position = Eigen::Vector2f::Zero();
    Eigen::Vector2f size = Eigen::Vector2f::Zero();
    friend bool operator==(const UiBox&, const UiBox&) = default;
};

/// `value` in pixels along an axis of `along` pixels in a view of `view`
/// pixels; `Auto` is none (0).
float resolve_length(const UiVal& value, float along, const Eigen::Vector2f& view);

/// The node's outer box (border included) in a view of `view` pixels. Per
/// axis: the start offset wins over the end offset; a missing size spans
/// between both offsets when both are set, else it is the content's size
/// plus the border on both sides.
UiBox layout_node(const UiNode& node, const Eigen::Vector2f& view, const Eigen::Vector2f& content);

}  // namespace zirivirid::widget
