#pragma once

// Physical keyboard keys and mouse buttons as the window reports them,
// filled from GLFW.

#include <cstddef>
#include <cstdint>
#include <functional>

namespace render_platform::window {

/// Physical keys by their place on a US layout.
enum class Key : std::uint16_t {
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

/// A key: a named one, or one without a name carrying the platform's own code.
struct KeyCode {
    Key key = Key::Unidentified;
    /// The platform's code; meaningful only for `Key::Unidentified`.
    std::uint32_t native = 0;

    static KeyCode named(Key key) { return KeyCode{key, 0}; }
    static KeyCode unidentified(std::uint32_t native) { return KeyCode{Key::Unidentified, native}; }
    friend bool operator==(const KeyCode&, const KeyCode&) = default;
};

struct MouseButton {
    enum class Kind : std::uint8_t { Left, Right, Middle, Back, Forward, Other };
    Kind kind = Kind::Left;
    /// The platform's number of an `Other` button.
    std::uint16_t other = 0;

    static MouseButton of(Kind kind) { return MouseButton{kind, 0}; }
    static MouseButton other_button(std::uint16_t number) { return MouseButton{Kind::Other, number}; }
    friend bool operator==(const MouseButton&, const MouseButton&) = default;
};

struct KeyCodeHash {
    std::size_t operator()(const KeyCode& code) const noexcept {
        return (std::size_t{static_cast<std::uint16_t>(code.key)} << 32) ^ code.native;
    }
};

struct MouseButtonHash {
    std::size_t operator()(const MouseButton& button) const noexcept {
        return (std::size_t{static_cast<std::uint8_t>(button.kind)} << 16) ^ button.other;
    }
};

}  // namespace render_platform::window
