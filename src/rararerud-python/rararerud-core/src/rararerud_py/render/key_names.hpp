#pragma once

// The short lower-case names Python's `Input` gives physical keys and mouse
// buttons; every key or button without a name of its own is "null".

#include <cstdint>
#include <string_view>

namespace rararerud_py::render {

/// Physical keys by their place on a US layout.
enum class KeyCode : std::uint16_t {
    Unidentified,
    Digit0, Digit1, Digit2, Digit3, Digit4, Digit5, Digit6, Digit7, Digit8, Digit9,
    Equal, Minus,
    KeyA, KeyB, KeyC, KeyD, KeyE, KeyF, KeyG, KeyH, KeyI, KeyJ, KeyK, KeyL, KeyM,
    KeyN, KeyO, KeyP, KeyQ, KeyR, KeyS, KeyT, KeyU, KeyV, KeyW, KeyX, KeyY, KeyZ,
    Enter, Space, Escape, Tab, Backspace,
    ArrowUp, ArrowDown, ArrowLeft, ArrowRight,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12, F13, F14, F15, F16, F17, F18, F19, F20, F21, F22, F23, F24,
    ShiftLeft, ShiftRight, ControlLeft, ControlRight, AltLeft, AltRight, SuperLeft, SuperRight,
    Numpad0, Numpad1, Numpad2, Numpad3, Numpad4, Numpad5, Numpad6, Numpad7, Numpad8, Numpad9,
    NumpadEnter, NumpadAdd, NumpadSubtract,
};

enum class MouseButton : std::uint8_t { Left, Right, Middle, Back, Forward, Other };

std::string_view keycode_to_str(KeyCode key) noexcept;
std::string_view mouse_button_to_str(MouseButton button) noexcept;

}  // namespace rararerud_py::render
