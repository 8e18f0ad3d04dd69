#include "render_platform/window/button_queue.hpp"

namespace render_platform::window {

void ButtonQueue::deliver(MouseInput& buttons, Cursor& cursor) {
    // The cursor the window last reported: what it holds, unless it still
    // holds what the last frame was handed in its place.
    if (!(held_back_ && cursor == handed_cursor_)) live_cursor_ = cursor;
    const bool hands = !queued_.empty();
    if (hands) {
        const Change& change = queued_.front();
        if (change.pressed) {
            buttons.press(change.button);
        } else {
            buttons.release(change.button);
        }
        last_cursor_ = change.cursor;
        queued_.erase(queued_.begin());
    }
    held_back_ = !queued_.empty() || (hands && last_cursor_ != live_cursor_);
    cursor = held_back_ ? last_cursor_ : live_cursor_;
    handed_cursor_ = cursor;
}

}  // namespace render_platform::window
