/*
 * Checks the text given to Python for keys and mouse buttons. Digits, letters and function keys
 * are checked as runs that start at one enumerator and step through its successors; the other keys
 * come from a table of pairs. Input with no name of its own yields the literal text "null".
 */
#include "rararerud_py/render/key_names.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using rararerud_py::render::KeyCode;
using rararerud_py::render::keycode_to_str;
using rararerud_py::render::mouse_button_to_str;
using rararerud_py::render::MouseButton;

namespace {

// Steps through the numeric values of the enum, so each run needs its enumerators to be
// consecutive: `after(KeyCode::F1, 11)` must be F12. Reordering or inserting keys inside a run
// breaks the tests that use it.
KeyCode after(KeyCode first, int n) { return static_cast<KeyCode>(static_cast<int>(first) + n); }

TEST(KeyNames, RunsOfDigitsLettersAndFunctionKeys) {
    for (int i = 0; i < 10; ++i) EXPECT_EQ(keycode_to_str(after(KeyCode::Digit0, i)), std::to_string(i));
    for (int i = 0; i < 26; ++i) EXPECT_EQ(keycode_to_str(after(KeyCode::KeyA, i)), std::string(1, char('a' + i)));
    // Names count from one while the offset counts from zero: offset 0 gives "f1", offset 11 gives
    // "f12". F13 and above have no name, as the table below shows.
    for (int i = 0; i < 12; ++i) EXPECT_EQ(keycode_to_str(after(KeyCode::F1, i)), fmt::format("f{}", i + 1));
}

TEST(KeyNames, NamedKeysAndEveryOtherKeyIsNull) {
    // Numpad keys do not share the name of their main-block twin: NumpadEnter is "null" although
    // Enter is "enter".
    const std::vector<std::pair<KeyCode, const char*>> table{
        {KeyCode::Equal, "="},        {KeyCode::Minus, "-"},          {KeyCode::Enter, "enter"},
        {KeyCode::Space, "space"},    {KeyCode::ArrowUp, "up"},       {KeyCode::ArrowDown, "down"},
        {KeyCode::ArrowLeft, "left"}, {KeyCode::ArrowRight, "right"}, {KeyCode::Escape, "esc"},
        {KeyCode::F13, "null"},       {KeyCode::F24, "null"},         {KeyCode::ShiftLeft, "null"},
        {KeyCode::Tab, "null"},       {KeyCode::Backspace, "null"},   {KeyCode::Numpad5, "null"},
        {KeyCode::NumpadEnter, "null"}, {KeyCode::Unidentified, "null"},
    };
    for (const auto& [key, name] : table) EXPECT_EQ(keycode_to_str(key), name) << static_cast<int>(key);
}

TEST(KeyNames, MouseButtons) {
    EXPECT_EQ(mouse_button_to_str(MouseButton::Left), "left");
    EXPECT_EQ(mouse_button_to_str(MouseButton::Right), "right");
    EXPECT_EQ(mouse_button_to_str(MouseButton::Middle), "middle");
    for (const MouseButton other : {MouseButton::Back, MouseButton::Forward, MouseButton::Other})
        EXPECT_EQ(mouse_button_to_str(other), "null");
}

}  // namespace
