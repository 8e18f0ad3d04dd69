#pragma once

// A pointer click as a user makes one, for tests that run an application's
// frames between the X events: the pointer rests on the spot for two
// frames, the button is held for two, then `after` frames run released.

#include <test_support/x11/x11_session.hpp>

namespace test_support::x11 {

/// `frames(n)` runs n frames of the application under test.
template <class Frames>
void click(X11Session& x11, int x, int y, Frames&& frames, int after = 3, unsigned button = 1) {
    x11.move_pointer(x, y);
    frames(2);
    x11.button_down(button);
    frames(2);
    x11.button_up(button);
    frames(after);
}

}  // namespace test_support::x11
