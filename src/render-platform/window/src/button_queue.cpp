#include "render_platform/window/button_queue.hpp"

#include <algorithm>

namespace render_platform::window {

namespace {

bool contains(const std::vector<MouseButton>& set, const MouseButton& button) {
    return std::find(set.begin(), set.end(), button) != set.end();
}

}  // namespace

void ButtonQueue::deliver(MouseInput& buttons, Cursor& cursor) {
    // The cursor the window last reported: what it holds, unless it still
    // holds what the last frame was handed in its place.
    if (!(held_back_ && cursor == handed_cursor_)) live_cursor_ = cursor;
    pressed_now_.clear();
    std::size_t handed = 0;
    for (const Change& change : queued_) {
        if (change.pressed) {
            // A second press this frame, or one right after a frame that showed
            // the button held but whose release the GUI has not seen up: later.
            const bool unseen_release = contains(shown_down_, change.button) && !buttons.pressed().contains(change.button);
            if (contains(pressed_now_, change.button) || unseen_release) break;
            buttons.press(change.button);
            pressed_now_.push_back(change.button);
        } else {
            buttons.release(change.button);
        }
        last_cursor_ = change.cursor;
        ++handed;
    }
    // While changes wait, the frame sees the cursor of the last one handed
    // over; once none waits, where the cursor is now.
    held_back_ = handed < queued_.size();
    cursor = held_back_ ? last_cursor_ : live_cursor_;
    handed_cursor_ = cursor;
    queued_.erase(queued_.begin(), queued_.begin() + static_cast<std::ptrdiff_t>(handed));
    shown_down_.clear();
    for (const MouseButton& button : buttons.pressed()) shown_down_.push_back(button);
    for (const MouseButton& button : buttons.just_pressed()) {
        if (!contains(shown_down_, button)) shown_down_.push_back(button);
    }
}

}  // namespace render_platform::window
