#pragma once

// Mouse button presses and releases in the order they came, handed to the
// frames one at a time, each frame seeing the cursor where its change came:
// the GUI reads a press or a release as a change of the button between two
// frames, at the cursor of the frame that shows it. A click pressed and
// released while one slow frame is drawn is seen over the next two, and
// the motion after the last change waits for a frame of its own, so that a
// drag begun and moved on within one slow frame starts where the button went
// down and drops where it came up.

#include "render_platform/window/window_input.hpp"

#include <array>
#include <optional>
#include <vector>

namespace render_platform::window {

class ButtonQueue {
public:
    using Cursor = std::optional<std::array<double, 2>>;

    ButtonQueue() { queued_.reserve(16); }

    /// A press or release, with where the cursor was when it came.
    void push(const MouseButton& button, bool pressed, const Cursor& cursor) { queued_.push_back({button, pressed, cursor}); }

    /// Hands this frame's change, if one waits, to `buttons`; `cursor`
    /// becomes where it was at that change while anything waits after it, and
    /// once nothing does, where the window last put it.
    void deliver(MouseInput& buttons, Cursor& cursor);

    /// Whether a change, or the motion after one, waits for a later frame.
    bool holds() const noexcept { return held_back_ || !queued_.empty(); }

    /// Whether the GUI should see `button` held in this frame.
    static bool shown_down(const MouseInput& buttons, const MouseButton& button) {
        return buttons.pressed().contains(button);
    }

private:
    struct Change {
        MouseButton button;
        bool pressed = false;
        Cursor cursor;
    };

    std::vector<Change> queued_;
    /// Where the cursor was at the last change handed over.
    Cursor last_cursor_;
    /// Where the window last said the cursor is, and what the last frame
    /// was handed instead while something waited.
    Cursor live_cursor_;
    Cursor handed_cursor_;
    bool held_back_ = false;
};

}  // namespace render_platform::window
