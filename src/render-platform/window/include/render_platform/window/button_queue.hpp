#pragma once

// Mouse button presses and releases in the order they came, handed to a
// frame so that every click shows: a frame sees at most one press of a
// button, and a press released within a frame (which the GUI sees as held
// for that frame) waits for a frame that sees the button up. A click pressed
// and released while one slow frame is drawn is seen; a second one queued
// behind it waits for the frames after.

#include "render_platform/window/window_input.hpp"

#include <array>
#include <optional>
#include <vector>

namespace render_platform::window {

class ButtonQueue {
public:
    using Cursor = std::optional<std::array<double, 2>>;

    ButtonQueue() {
        queued_.reserve(16);
        shown_down_.reserve(4);
        pressed_now_.reserve(4);
    }

    /// A press or release, with where the cursor was when it came.
    void push(const MouseButton& button, bool pressed, const Cursor& cursor) { queued_.push_back({button, pressed, cursor}); }

    /// Hands this frame's share to `buttons`; when some wait for a later
    /// frame, `cursor` becomes where it was at the last one handed over, and
    /// once none waits, where the window last put it.
    void deliver(MouseInput& buttons, Cursor& cursor);

    /// Whether events wait for a later frame.
    bool holds() const noexcept { return !queued_.empty(); }

    /// Whether the GUI should see `button` held in this frame: held now, or
    /// pressed during it.
    static bool shown_down(const MouseInput& buttons, const MouseButton& button) {
        return buttons.pressed().contains(button) || buttons.just_pressed().contains(button);
    }

private:
    struct Change {
        MouseButton button;
        bool pressed = false;
        Cursor cursor;
    };

    std::vector<Change> queued_;
    /// The buttons the last frame showed down.
    std::vector<MouseButton> shown_down_;
    std::vector<MouseButton> pressed_now_;
    /// Where the cursor was at the last change handed over.
    Cursor last_cursor_;
    /// Where the window last said the cursor is, and what the last frame
    /// was handed instead while changes waited.
    Cursor live_cursor_;
    Cursor handed_cursor_;
    bool held_back_ = false;
};

}  // namespace render_platform::window
