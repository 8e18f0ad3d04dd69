#pragma once

// The short lower-case names Python's `Input` gives physical keys and mouse
// buttons; every key or button without a name of its own is "null".

#include <render_platform/window/keys.hpp>

#include <cstdint>
#include <string_view>

namespace rararerud_py::render {

/// Physical keys by their place on a US layout, and mouse buttons, as the
/// render client records them.
using KeyCode = render_platform::window::Key;
using MouseButton = render_platform::window::MouseButton::Kind;

std::string_view keycode_to_str(KeyCode key) noexcept;
std::string_view mouse_button_to_str(MouseButton button) noexcept;

}  // namespace rararerud_py::render
