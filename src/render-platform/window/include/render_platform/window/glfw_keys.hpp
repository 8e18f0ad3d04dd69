#pragma once

// GLFW's key and mouse-button numbers as the window layer's types.

#include "render_platform/window/keys.hpp"

namespace render_platform::window {

/// A key GLFW has no name for keeps its platform scancode.
KeyCode key_from_glfw(int key, int scancode) noexcept;
MouseButton mouse_button_from_glfw(int button) noexcept;

}  // namespace render_platform::window
