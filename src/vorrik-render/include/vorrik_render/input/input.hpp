#pragma once

// The input of the render window as the client saw it since its previous
// sync: keys and mouse buttons, the ray under a left click and the
// inspector controls' events.

#include <render_platform/window/button_input.hpp>
#include <render_platform/window/keys.hpp>

#include <tarquen_editor/inspector_events.hpp>

#include <array>
#include <optional>

namespace vorrik_render::input {

using render_platform::window::ButtonInput;
using render_platform::window::Key;
using render_platform::window::KeyCode;
using render_platform::window::KeyCodeHash;
using render_platform::window::MouseButton;
using render_platform::window::MouseButtonHash;

using KeyboardInput = ButtonInput<KeyCode, KeyCodeHash>;
using MouseInput = ButtonInput<MouseButton, MouseButtonHash>;

/// A world-space ray; `direction` has unit length.
struct MouseRay {
    std::array<float, 3> origin{};
    std::array<float, 3> direction{};
    friend bool operator==(const MouseRay&, const MouseRay&) = default;
};

struct Input {
    KeyboardInput keyboard;
    MouseInput mouse;
    tarquen_editor::InspectorEvents ctrl_events;
    tarquen_editor::InspectorState inspector_state;
    std::optional<MouseRay> mouse_ray;

    /// Keys the update reports just pressed are pressed, then those it
    /// reports just released are released, then those it holds are pressed:
    /// a key tapped within one service frame is just pressed and just
    /// released, a key held is just pressed the first time the client sees it.
    void record_keyboard(KeyboardInput update);
    void record_mouse(MouseInput update);
    /// Applies the events to the inspector state and adds them to this sync's events.
    void record_ctrl_events(tarquen_editor::InspectorEvents events);
    /// At the start of every drain: the "just" sets, the ray and the
    /// control events are emptied; held buttons and the inspector state stay.
    void clear();
};

}  // namespace vorrik_render::input
