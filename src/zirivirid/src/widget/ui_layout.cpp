/*
 * Turns a node's style lengths into a pixel box: each axis is placed on its own by the same rule,
 * using the view size and the measured content.
 */
#include <zirivirid/widget/ui_layout.hpp>

#include <algorithm>

namespace zirivirid::widget {

// Percent refers to the axis length passed in, the view units to the whole view: 50 percent along
// 800 gives 400, and 10 Vw of a 1920 wide view gives 192.
float resolve_length(const UiVal& value, float along, const Eigen::Vector2f& view) {
    switch (value.unit) {
        case UiVal::Unit::Auto: return 0.0f;
        case UiVal::Unit::Px: return value.value;
        case UiVal::Unit::Percent: return value.value / 100.0f * along;
        case UiVal::Unit::Vw: return value.value / 100.0f * view.x();
        case UiVal::Unit::Vh: return value.value / 100.0f * view.y();
        case UiVal::Unit::VMin: return value.value / 100.0f * view.minCoeff();
        case UiVal::Unit::VMax: return value.value / 100.0f * view.maxCoeff();
    }
    return 0.0f;
}

namespace {

bool is_set(const UiVal& value) { return value.unit != UiVal::Unit::Auto; }

/// Start and length along one axis of `along` pixels.
std::pair<float, float> place(const UiVal& start, const UiVal& end, const UiVal& length, float along, float content,
                              float border, const Eigen::Vector2f& view) {
    const float from = resolve_length(start, along, view);
    const float to = resolve_length(end, along, view);
    float size = content + 2.0f * border;
    // An explicit length wins, then stretching between two set ends, then content plus both
    // borders. Along 800 with start 10 and end 20, stretching gives 770.
    if (is_set(length)) {
        size = resolve_length(length, along, view);
    } else if (is_set(start) && is_set(end)) {
        size = std::max(0.0f, along - from - to);
    }
    // Anchored to the far end only: along 800, end 20 and size 200 start at 580.
    if (!is_set(start) && is_set(end)) return {along - to - size, size};
    return {from, size};
}

}  // namespace

UiBox layout_node(const UiNode& node, const Eigen::Vector2f& view, const Eigen::Vector2f& content) {
    // A percentage border is taken from the view width on both axes; draw_ui resolves it the same
    // way.
    const float border = resolve_length(node.border, view.x(), view);
    const auto [x, width] = place(node.rect.left, node.rect.right, node.rect.width, view.x(), content.x(), border, view);
    const auto [y, height] = place(node.rect.top, node.rect.bottom, node.rect.height, view.y(), content.y(), border, view);
    return {{x, y}, {width, height}};
}

}  // namespace zirivirid::widget
