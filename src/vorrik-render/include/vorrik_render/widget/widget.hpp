#pragma once

// What every render widget has: its id for the life of the client, its
// placement in the window, and the commands that create and update it on
// the service.

#include <vorrik_render/command.hpp>

#include <zirivirid/widget/ui.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <variant>

namespace vorrik_render::widget {

/// Names one widget; counted from 0 and never reused.
struct WidgetId {
    std::uint64_t id = 0;
    friend auto operator<=>(const WidgetId&, const WidgetId&) = default;
    std::string debug() const { return "WidgetId(" + std::to_string(id) + ")"; }
};

namespace layout {
/// Left to the GUI layout.
struct Auto {
    friend bool operator==(const Auto&, const Auto&) = default;
};
/// Logical pixels.
struct Px {
    float value = 0.0f;
    friend bool operator==(const Px&, const Px&) = default;
};
/// Percent of the parent node.
struct Percent {
    float value = 0.0f;
    friend bool operator==(const Percent&, const Percent&) = default;
};
}  // namespace layout

using LayoutValue = std::variant<layout::Auto, layout::Px, layout::Percent>;

/// Offsets from the parent's edges and the size; all `Auto` by default.
struct WidgetLayout {
    LayoutValue left, right, top, bottom, width, height;
    friend bool operator==(const WidgetLayout&, const WidgetLayout&) = default;
};

/// The UI node lengths of `layout`.
zirivirid::widget::UiRect to_ui_rect(const WidgetLayout& layout);

/// A widget of either kind, as the client stores it.
class Widget {
public:
    virtual ~Widget() = default;
    /// Creates this widget on the service under `id`.
    virtual std::unique_ptr<command::SyncCommand> new_command(WidgetId id) const = 0;
    /// Sets the service's widget `id` to this value.
    virtual std::unique_ptr<command::SyncCommand> update_command(WidgetId id) const = 0;

protected:
    Widget() = default;
    Widget(const Widget&) = default;
    Widget& operator=(const Widget&) = default;
};

}  // namespace vorrik_render::widget
