/*
 * Converts a client's widget layout into the UI rectangle, keeping pixels and percentages as they
 * are.
 */
#include <vorrik_render/widget/widget.hpp>

namespace vorrik_render::widget {

namespace {

using zirivirid::widget::UiVal;

UiVal to_ui_val(const LayoutValue& value) {
    if (const auto* px = std::get_if<layout::Px>(&value)) return {UiVal::Unit::Px, px->value};
    if (const auto* percent = std::get_if<layout::Percent>(&value)) return {UiVal::Unit::Percent, percent->value};
    // Any other alternative becomes the UI library's default value.
    return {};
}

}  // namespace

zirivirid::widget::UiRect to_ui_rect(const WidgetLayout& layout) {
    // Filled by position: left, right, top, bottom, width, height.
    return {to_ui_val(layout.left),  to_ui_val(layout.right), to_ui_val(layout.top),
            to_ui_val(layout.bottom), to_ui_val(layout.width), to_ui_val(layout.height)};
}

}  // namespace vorrik_render::widget
