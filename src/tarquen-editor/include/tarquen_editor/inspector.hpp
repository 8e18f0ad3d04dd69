#pragma once

// Inspector controls: buttons and toggles a Python program declares for a
// view (through the render service), drawn at the end of that view's body.

#include <tarquen_editor/view/identity.hpp>

#include <render_platform/app/world.hpp>

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

namespace tarquen_editor::inspector {

struct Button {
    std::string label;
};

struct Toggle {
    std::string label;
    /// Shown until the user changes it.
    bool default_value = false;
};

using UIType = std::variant<Button, Toggle>;

struct UIControl {
    UIType kind;
    /// Chosen by the render service; key of the state and the events.
    std::uint64_t id = 0;
};

/// One view's controls by id, in insertion order.
class ControlList {
public:
    /// Adds the control, or replaces the one with its id in place.
    void insert(UIControl control);
    /// Removes the control with the id, keeping the others' order.
    bool remove(std::uint64_t id);
    const std::vector<UIControl>& controls() const noexcept { return controls_; }
    bool empty() const noexcept { return controls_.empty(); }

private:
    std::vector<UIControl> controls_;
};

/// The declared controls by view identity text (a resource).
struct InspectorControls {
    std::unordered_map<std::string, ControlList, view::ViewIdentityHash, std::equal_to<>> controls;
};

/// Draws the controls declared for `identity` into Dear ImGui's current
/// window, one widget each scoped by its id, and records clicks and toggle
/// changes in the `Editor`'s inspector events and state. Nothing without
/// `InspectorControls` or controls for the identity; stops without `Editor`.
void draw_controls(const view::ViewIdentity& identity, render_platform::app::World& world);

}  // namespace tarquen_editor::inspector
