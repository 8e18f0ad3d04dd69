#pragma once

// Which buttons are held, and which went down or up since the last clear.

#include <unordered_set>

namespace render_platform::window {

template <class T, class Hash = std::hash<T>>
class ButtonInput {
public:
    using Set = std::unordered_set<T, Hash>;

    /// Held from now on; "just pressed" only when it was not held before.
    void press(const T& button) {
        if (pressed_.insert(button).second) just_pressed_.insert(button);
    }
    /// No longer held; "just released" only when it was held.
    void release(const T& button) {
        if (pressed_.erase(button) != 0) just_released_.insert(button);
    }
    /// Forgets what went down or up; what is held stays.
    void clear_just() {
        just_pressed_.clear();
        just_released_.clear();
    }

    const Set& pressed() const noexcept { return pressed_; }
    const Set& just_pressed() const noexcept { return just_pressed_; }
    const Set& just_released() const noexcept { return just_released_; }

private:
    Set pressed_;
    Set just_pressed_;
    Set just_released_;
};

}  // namespace render_platform::window
