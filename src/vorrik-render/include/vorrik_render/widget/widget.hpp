#pragma once

// What every render widget has: its id for the life of the client, its
// placement in the window, and the commands that create and update it on
// the service.

#include <vorrik_render/command.hpp>

#include <zirivirid/widget/ui.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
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

/// The kinds of a widget's commands.
struct Create {};
struct Update {};

/// Creates (`Kind` `Create`) or updates (`Update`) the service's widget `id`
/// from the client's value, through the `create_widget` or `update_widget`
/// that the widget's kind declares beside it.
template <class Value, class Kind>
struct WidgetCommand final : command::SyncCommand {
    WidgetCommand(Value widget, WidgetId id) : widget(std::move(widget)), id(id) {}
    void apply(render_platform::app::World& world) override {
        if constexpr (std::is_same_v<Kind, Create>) {
            create_widget(world, widget, id);
        } else {
            update_widget(world, widget, id);
        }
    }
    Value widget;
    WidgetId id;
};

/// A widget whose commands carry a copy of it.
template <class Self>
class WidgetOf : public Widget {
public:
    std::unique_ptr<command::SyncCommand> new_command(WidgetId id) const final {
        return std::make_unique<WidgetCommand<Self, Create>>(static_cast<const Self&>(*this), id);
    }
    std::unique_ptr<command::SyncCommand> update_command(WidgetId id) const final {
        return std::make_unique<WidgetCommand<Self, Update>>(static_cast<const Self&>(*this), id);
    }

protected:
    WidgetOf() = default;
    WidgetOf(const WidgetOf&) = default;
    WidgetOf& operator=(const WidgetOf&) = default;
};

}  // namespace vorrik_render::widget
