/*
 * Drives the fullscreen plugin with real F11 key events on an X11 display and checks the
 * framebuffer size and the fullscreen flag of the primary window. One press must cover the 1920 by
 * 1080 screen, holding the key must not toggle again, and the next press must bring back 1280 by
 * 720.
 */
#include <zirivirid/fullscreen/fullscreen.hpp>

#include <render_platform/app/app.hpp>
#include <render_platform/app/transform.hpp>
#include <render_platform/app/visibility.hpp>
#include <render_platform/window/window_plugin.hpp>
#include <test_support/x11/x11_session.hpp>
#include <test_support/x11/xvfb.hpp>

#include <gtest/gtest.h>

#include <array>

namespace zirivirid::fullscreen {
namespace {

namespace rp = render_platform::app;
namespace rw = render_platform::window;
using Size = std::array<std::uint32_t, 2>;

TEST(Fullscreen, F11CoversTheScreenAndRestoresTheWindowOncePerPress) {
    test_support::x11::process_display();
    test_support::x11::X11Session x11;
    rp::App app;
    app.add_plugins(rp::TransformPlugin(), rp::VisibilityPlugin());
    rw::WindowPlugin window;
    window.window.width = 1280;
    window.window.height = 720;
    app.add_plugins(std::move(window), FullscreenPlugin());
    rw::Window& shown = app.world().resource<rw::PrimaryWindow>().window();
    // The size changes some updates after the key event, so this polls for at most 200 updates and
    // returns the last size seen.
    const auto frames_until = [&](const Size& size) {
        for (int frame = 0; frame < 200 && shown.framebuffer_size() != size; ++frame) app.update();
        return shown.framebuffer_size();
    };
    x11.move_pointer(10, 10);
    app.update();
    x11.key_down("F11");
    EXPECT_EQ(frames_until({1920, 1080}), (Size{1920, 1080}));
    EXPECT_TRUE(shown.fullscreen());
    // Held for several frames: still one toggle.
    for (int frame = 0; frame < 5; ++frame) app.update();
    EXPECT_TRUE(shown.fullscreen());
    x11.key_up("F11");
    app.update();
    // Press and release both arrive before the next update, so even a tap shorter than a frame has
    // to toggle.
    x11.key_down("F11");
    x11.key_up("F11");
    EXPECT_EQ(frames_until({1280, 720}), (Size{1280, 720}));
    EXPECT_FALSE(shown.fullscreen());
}

TEST(Fullscreen, WithoutAWindowNothingHappens) {
    rp::App app;
    app.add_plugins(FullscreenPlugin());
    app.update();
    SUCCEED();
}

}  // namespace
}  // namespace zirivirid::fullscreen
