#pragma once

// Frames of an application with a real window on the test's own X server,
// for tests that drive it through XTest and wait for the input to arrive.

#include <render_platform/app/app.hpp>

#include <test_support/x11/x11_session.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace render_toolkit::driver::testing {

inline void window_frames(render_platform::app::App& a, int count) {
    for (int i = 0; i < count; ++i) ASSERT_EQ(a.update_guarded(), std::nullopt);
}

/// Frames until `done` holds, a bounded number.
inline bool window_frames_until(render_platform::app::App& a, const std::function<bool()>& done) {
    for (int i = 0; i < 200; ++i) {
        if (done()) return true;
        window_frames(a, 1);
    }
    return done();
}

/// One notch of the wheel up (X button 4).
inline void scroll_up(test_support::x11::X11Session& x11) {
    x11.button_down(4);
    x11.button_up(4);
}

}  // namespace render_toolkit::driver::testing
