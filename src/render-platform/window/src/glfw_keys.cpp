/*
 * Turns the key and mouse-button numbers GLFW reports into the window layer's own `KeyCode` and
 * `MouseButton` values. Both conversions are pure lookups with no shared state, so they may be
 * called in any order. A number with no entry is not dropped: it comes back as an unidentified key
 * or an `Other` button that still carries a platform number, so two such inputs can be told apart.
 */
#include "render_platform/window/glfw_keys.hpp"

#include <GLFW/glfw3.h>

#include <optional>

namespace render_platform::window {
namespace {

// Empty for a key without an entry, which includes `GLFW_KEY_UNKNOWN`. The pairs are written out
// because the two enumerations order their keys differently: GLFW numbers the arrows right, left,
// down, up, while `Key` has up, down, left, right, so adding an offset would mix them up.
std::optional<Key> named_key(int key) noexcept {
    switch (key) {
        case GLFW_KEY_A: return Key::KeyA;
        case GLFW_KEY_B: return Key::KeyB;
        case GLFW_KEY_C: return Key::KeyC;
        case GLFW_KEY_D: return Key::KeyD;
        case GLFW_KEY_E: return Key::KeyE;
        case GLFW_KEY_F: return Key::KeyF;
        case GLFW_KEY_G: return Key::KeyG;
        case GLFW_KEY_H: return Key::KeyH;
        case GLFW_KEY_I: return Key::KeyI;
        case GLFW_KEY_J: return Key::KeyJ;
        case GLFW_KEY_K: return Key::KeyK;
        case GLFW_KEY_L: return Key::KeyL;
        case GLFW_KEY_M: return Key::KeyM;
        case GLFW_KEY_N: return Key::KeyN;
        case GLFW_KEY_O: return Key::KeyO;
        case GLFW_KEY_P: return Key::KeyP;
        case GLFW_KEY_Q: return Key::KeyQ;
        case GLFW_KEY_R: return Key::KeyR;
        case GLFW_KEY_S: return Key::KeyS;
        case GLFW_KEY_T: return Key::KeyT;
        case GLFW_KEY_U: return Key::KeyU;
        case GLFW_KEY_V: return Key::KeyV;
        case GLFW_KEY_W: return Key::KeyW;
        case GLFW_KEY_X: return Key::KeyX;
        case GLFW_KEY_Y: return Key::KeyY;
        case GLFW_KEY_Z: return Key::KeyZ;
        // The digit row and the keypad stay distinct: `GLFW_KEY_1` and `GLFW_KEY_KP_1` give
        // different keys, so a binding meant for both must test both.
        case GLFW_KEY_0: return Key::Digit0;
        case GLFW_KEY_1: return Key::Digit1;
        case GLFW_KEY_2: return Key::Digit2;
        case GLFW_KEY_3: return Key::Digit3;
        case GLFW_KEY_4: return Key::Digit4;
        case GLFW_KEY_5: return Key::Digit5;
        case GLFW_KEY_6: return Key::Digit6;
        case GLFW_KEY_7: return Key::Digit7;
        case GLFW_KEY_8: return Key::Digit8;
        case GLFW_KEY_9: return Key::Digit9;
        case GLFW_KEY_KP_0: return Key::Numpad0;
        case GLFW_KEY_KP_1: return Key::Numpad1;
        case GLFW_KEY_KP_2: return Key::Numpad2;
        case GLFW_KEY_KP_3: return Key::Numpad3;
        case GLFW_KEY_KP_4: return Key::Numpad4;
        case GLFW_KEY_KP_5: return Key::Numpad5;
        case GLFW_KEY_KP_6: return Key::Numpad6;
        case GLFW_KEY_KP_7: return Key::Numpad7;
        case GLFW_KEY_KP_8: return Key::Numpad8;
        case GLFW_KEY_KP_9: return Key::Numpad9;
        case GLFW_KEY_F1: return Key::F1;
        case GLFW_KEY_F2: return Key::F2;
        case GLFW_KEY_F3: return Key::F3;
        case GLFW_KEY_F4: return Key::F4;
        case GLFW_KEY_F5: return Key::F5;
        case GLFW_KEY_F6: return Key::F6;
        case GLFW_KEY_F7: return Key::F7;
        case GLFW_KEY_F8: return Key::F8;
        case GLFW_KEY_F9: return Key::F9;
        case GLFW_KEY_F10: return Key::F10;
        case GLFW_KEY_F11: return Key::F11;
        case GLFW_KEY_F12: return Key::F12;
        case GLFW_KEY_F13: return Key::F13;
        case GLFW_KEY_F14: return Key::F14;
        case GLFW_KEY_F15: return Key::F15;
        case GLFW_KEY_F16: return Key::F16;
        case GLFW_KEY_F17: return Key::F17;
        case GLFW_KEY_F18: return Key::F18;
        case GLFW_KEY_F19: return Key::F19;
        case GLFW_KEY_F20: return Key::F20;
        case GLFW_KEY_F21: return Key::F21;
        case GLFW_KEY_F22: return Key::F22;
        case GLFW_KEY_F23: return Key::F23;
        case GLFW_KEY_F24: return Key::F24;
        case GLFW_KEY_EQUAL: return Key::Equal;
        case GLFW_KEY_MINUS: return Key::Minus;
        case GLFW_KEY_ENTER: return Key::Enter;
        case GLFW_KEY_SPACE: return Key::Space;
        case GLFW_KEY_ESCAPE: return Key::Escape;
        case GLFW_KEY_TAB: return Key::Tab;
        case GLFW_KEY_BACKSPACE: return Key::Backspace;
        case GLFW_KEY_UP: return Key::ArrowUp;
        case GLFW_KEY_DOWN: return Key::ArrowDown;
        case GLFW_KEY_LEFT: return Key::ArrowLeft;
        case GLFW_KEY_RIGHT: return Key::ArrowRight;
        // Left and right modifiers are kept apart; `either_held` takes the pair when the side does
        // not matter.
        case GLFW_KEY_LEFT_SHIFT: return Key::ShiftLeft;
        case GLFW_KEY_RIGHT_SHIFT: return Key::ShiftRight;
        case GLFW_KEY_LEFT_CONTROL: return Key::ControlLeft;
        case GLFW_KEY_RIGHT_CONTROL: return Key::ControlRight;
        case GLFW_KEY_LEFT_ALT: return Key::AltLeft;
        case GLFW_KEY_RIGHT_ALT: return Key::AltRight;
        case GLFW_KEY_LEFT_SUPER: return Key::SuperLeft;
        case GLFW_KEY_RIGHT_SUPER: return Key::SuperRight;
        case GLFW_KEY_KP_ENTER: return Key::NumpadEnter;
        case GLFW_KEY_KP_ADD: return Key::NumpadAdd;
        case GLFW_KEY_KP_SUBTRACT: return Key::NumpadSubtract;
        // Comma, keypad decimal and F25, for example, end here and keep only their scancode.
        default: return std::nullopt;
    }
}

}  // namespace

KeyCode key_from_glfw(int key, int scancode) noexcept {
    // The scancode is left out of a named key, so `native` stays 0. `KeyCode` equality compares
    // both fields, and a lookup such as `pressed().contains(KeyCode::named(a))` would miss a key
    // that also carried its scancode.
    if (const auto named = named_key(key)) return KeyCode::named(*named);
    // Scancodes differ between platforms, so this value suits comparison on one machine. An
    // unnamed key with scancode 59 becomes {Unidentified, 59}.
    return KeyCode::unidentified(static_cast<std::uint32_t>(scancode));
}

MouseButton mouse_button_from_glfw(int button) noexcept {
    switch (button) {
        case GLFW_MOUSE_BUTTON_LEFT: return MouseButton::of(MouseButton::Kind::Left);
        case GLFW_MOUSE_BUTTON_RIGHT: return MouseButton::of(MouseButton::Kind::Right);
        case GLFW_MOUSE_BUTTON_MIDDLE: return MouseButton::of(MouseButton::Kind::Middle);
        // GLFW's constant names count from one but their values from zero: `GLFW_MOUSE_BUTTON_4`
        // is 3 and `GLFW_MOUSE_BUTTON_5` is 4.
        case GLFW_MOUSE_BUTTON_4: return MouseButton::of(MouseButton::Kind::Back);
        case GLFW_MOUSE_BUTTON_5: return MouseButton::of(MouseButton::Kind::Forward);
        // The number kept is GLFW's zero-based value, so `GLFW_MOUSE_BUTTON_6` becomes `Other`
        // with number 5.
        default: return MouseButton::other_button(static_cast<std::uint16_t>(button));
    }
}

}  // namespace render_platform::window
