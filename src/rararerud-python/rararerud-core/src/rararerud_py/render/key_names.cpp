/*
 * Turns key and mouse button codes into fixed lower-case strings. A key is tried first against the
 * digit, letter and function-key runs, where its distance from the first key of the run picks the
 * table entry, and then against a switch of single keys. The names are string literals, so the
 * returned views stay valid for the whole program and nothing is allocated.
 */
#include "rararerud_py/render/key_names.hpp"

#include <array>

namespace rararerud_py::render {

namespace {

constexpr std::array<std::string_view, 10> kDigits{"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
constexpr std::array<std::string_view, 26> kLetters{"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m",
                                                    "n", "o", "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z"};
constexpr std::array<std::string_view, 12> kFunctionKeys{"f1", "f2", "f3", "f4",  "f5",  "f6",
                                                         "f7", "f8", "f9", "f10", "f11", "f12"};

/// The offset of `key` in the run that starts at `first` and holds `count` keys, or -1.
int offset_in(KeyCode key, KeyCode first, int count) noexcept {
    // A key before `first` gives a negative offset and one past the run gives `count` or more;
    // both end as -1.
    const int offset = static_cast<int>(key) - static_cast<int>(first);
    return offset >= 0 && offset < count ? offset : -1;
}

}  // namespace

std::string_view keycode_to_str(KeyCode key) noexcept {
    if (const int i = offset_in(key, KeyCode::Digit0, 10); i >= 0) return kDigits[i];
    // The lookup needs the letter enumerators to be consecutive and in table order: a key 2 after
    // KeyA reads "c".
    if (const int i = offset_in(key, KeyCode::KeyA, 26); i >= 0) return kLetters[i];
    if (const int i = offset_in(key, KeyCode::F1, 12); i >= 0) return kFunctionKeys[i];
    switch (key) {
        case KeyCode::Equal: return "=";
        case KeyCode::Minus: return "-";
        case KeyCode::Enter: return "enter";
        case KeyCode::Space: return "space";
        case KeyCode::ArrowUp: return "up";
        case KeyCode::ArrowDown: return "down";
        case KeyCode::ArrowLeft: return "left";
        case KeyCode::ArrowRight: return "right";
        case KeyCode::Escape: return "esc";
        default: return "null";
    }
}

std::string_view mouse_button_to_str(MouseButton button) noexcept {
    switch (button) {
        case MouseButton::Left: return "left";
        case MouseButton::Right: return "right";
        case MouseButton::Middle: return "middle";
        default: return "null";
    }
}

}  // namespace rararerud_py::render
