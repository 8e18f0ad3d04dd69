#pragma once

// What the window's input devices did during one frame: held buttons stay
// from frame to frame, "just" sets, scroll and text cover one frame only.

#include "render_platform/window/button_input.hpp"
#include "render_platform/window/keys.hpp"

#include <array>
#include <optional>
#include <string>

namespace render_platform::window {

using KeyboardInput = ButtonInput<KeyCode, KeyCodeHash>;
using MouseInput = ButtonInput<MouseButton, MouseButtonHash>;

struct WindowInput {
    KeyboardInput keys;
    MouseInput buttons;
    /// In window pixels from the top left; none while the cursor is outside.
    std::optional<std::array<double, 2>> cursor;
    /// Summed scroll offsets of the frame.
    std::array<double, 2> scroll{};
    /// The frame's typed text, UTF-8.
    std::string text;

    void begin_frame() {
        keys.clear_just();
        buttons.clear_just();
        scroll = {};
        text.clear();
    }
};

}  // namespace render_platform::window
