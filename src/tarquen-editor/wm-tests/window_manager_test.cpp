// Under a window manager (openbox in the test's own Xvfb) the title bar and
// the resize handles really move, resize, maximize, restore and minimize
// the window. A bare Xvfb would ignore every one of these requests.

#include "../tests/editor_window.hpp"

#include <tarquen_editor/view/components.hpp>

#include <tarquen_editor/window_resize.hpp>

#include <GLFW/glfw3.h>
#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3native.h>

#include <array>
#include <chrono>
#include <cstdlib>

namespace tarquen_editor::testing {
namespace {

constexpr int kWindowWidth = 400;
constexpr int kWindowHeight = 300;

class UnderWindowManager : public EditorInWindow {
protected:
    void SetUp() override {
        test_support::x11::process_display().start_window_manager();
        open(layout::builder<TableView<1>>().with_component(view::ViewVisibility{false}).build(), PlayState::Playing,
             kWindowWidth, kWindowHeight);
        frames(5);
        x11->focus(x11_window());
        frames(5);
    }

    GLFWwindow* handle() { return app.world().resource<render_platform::window::PrimaryWindow>().window().handle(); }
    std::array<int, 2> position() {
        std::array<int, 2> at{};
        glfwGetWindowPos(handle(), &at[0], &at[1]);
        return at;
    }
    std::array<int, 2> size() {
        std::array<int, 2> extent{};
        glfwGetWindowSize(handle(), &extent[0], &extent[1]);
        return extent;
    }
    /// Frames until `done` holds, or a generous time passed: the X server
    /// and the window manager run in other processes, slow under load.
    template <class F>
    bool frames_until_true(F&& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            frame();
            if (done()) return true;
        }
        return false;
    }
    bool left_button_pressed() { return glfwGetMouseButton(handle(), GLFW_MOUSE_BUTTON_LEFT) == GLFW_PRESS; }
    /// Frames until the window manager holds the pointer the editor handed
    /// it, after the editor's own release and request reached the server:
    /// motion before then would miss the move or resize.
    bool window_manager_holds_the_pointer() {
        XSync(glfwGetX11Display(), False);
        return frames_until_true([&] { return x11->pointer_grabbed_elsewhere(); });
    }
    /// Moves the pointer to (x, y) in window points, in steps.
    void pointer_to(int x, int y) {
        const auto at = position();
        x11->move_pointer(at[0] + x, at[1] + y);
        frames(2);
    }
    /// Clicks at (x, y), each button change once a frame has seen it.
    void click_at(int x, int y) {
        pointer_to(x, y);
        x11->button_down(1);
        ASSERT_TRUE(frames_until_true([&] { return left_button_pressed(); }));
        x11->button_up(1);
        ASSERT_TRUE(frames_until_true([&] { return !left_button_pressed(); }));
    }
    /// Presses at (x, y), moves a few points for the press to become a drag,
    /// then drags by (dx, dy) on the root, each step once the window followed
    /// the one before, and lets go once the window manager has it.
    void drag_by(int x, int y, int dx, int dy) {
        pointer_to(x, y);
        x11->button_down(1);
        ASSERT_TRUE(frames_until_true([&] { return left_button_pressed(); }));
        const auto at = position();
        x11->move_pointer(at[0] + x + 8, at[1] + y);
        // The editor lets go of the button once it asked for the move.
        ASSERT_TRUE(frames_until_true([&] { return !left_button_pressed(); }));
        ASSERT_TRUE(window_manager_holds_the_pointer());
        for (int step = 1; step <= 10; ++step) {
            const std::array<int, 2> offset{dx * step / 10, dy * step / 10};
            x11->move_pointer(at[0] + x + 8 + offset[0], at[1] + y + offset[1]);
            ASSERT_TRUE(frames_until_true([&] { return position() == std::array<int, 2>{at[0] + offset[0], at[1] + offset[1]}; }))
                << "step " << step << " left the window at " << position()[0] << ", " << position()[1];
        }
        x11->button_up(1);
        ASSERT_TRUE(frames_until_true([&] { return !x11->pointer_grabbed_elsewhere(); }));
    }
};

TEST_F(UnderWindowManager, DraggingTheTitleBarMovesTheWindow) {
    const auto before = position();
    ASSERT_NO_FATAL_FAILURE(drag_by(kWindowWidth / 2, 17, 200, 100));
    ASSERT_TRUE(frames_until_true([&] { return position() != before; }));
    frames(5);
    const auto after = position();
    EXPECT_NEAR(after[0] - before[0], 200, 2);
    EXPECT_NEAR(after[1] - before[1], 100, 2);
    EXPECT_EQ(size(), (std::array<int, 2>{kWindowWidth, kWindowHeight}));
}

TEST_F(UnderWindowManager, DraggingTheSouthEastCornerResizesTheWindow) {
    const auto before = position();
    pointer_to(kWindowWidth - 4, kWindowHeight - 4);
    x11->button_down(1);
    // The editor hands the resize over on the press itself.
    ASSERT_TRUE(frames_until_true([&] { return app.world().resource<NativeWindowResizeState>().resizing; }));
    ASSERT_TRUE(window_manager_holds_the_pointer());
    const auto at = position();
    for (int step = 1; step <= 10; ++step) {
        x11->move_pointer(at[0] + kWindowWidth - 4 + 20 * step, at[1] + kWindowHeight - 4 + 10 * step);
        ASSERT_TRUE(frames_until_true([&] { return size() == std::array<int, 2>{kWindowWidth + 20 * step, kWindowHeight + 10 * step}; }))
            << "step " << step << " left the window " << size()[0] << " x " << size()[1];
    }
    x11->button_up(1);
    ASSERT_TRUE(frames_until_true([&] { return !x11->pointer_grabbed_elsewhere(); }));
    ASSERT_TRUE(frames_until_true([&] { return size()[0] != kWindowWidth; }));
    frames(5);
    EXPECT_EQ(size(), (std::array<int, 2>{kWindowWidth + 200, kWindowHeight + 100}));
    EXPECT_EQ(position(), before);
}

TEST_F(UnderWindowManager, TheWindowButtonsMaximizeRestoreAndMinimize) {
    // Maximise (the middle button, 42 wide, before the 48 of close).
    // The new size and the window manager's state arrive in separate
    // events, in either order under load.
    const auto maximized = [&] { return app.world().resource<NativeWindowChromeState>().maximized; };
    ASSERT_NO_FATAL_FAILURE(click_at(kWindowWidth - 48 - 21, 17));
    ASSERT_TRUE(frames_until_true([&] { return size()[0] == 1920 && maximized(); }))
        << size()[0] << " wide, maximized " << maximized();
    // The title bar's pixels follow: its close button's hover fill at the
    // new right edge while the pointer is over it.
    pointer_to(1920 - 24, 17);
    const auto hover_fill = [&] { return rgb(x11->capture(1920 - 48, 0, 48, 34).pixel(2, 2)); };
    frames_until_true([&] { return hover_fill() == Rgb{44, 43, 43}; });
    EXPECT_EQ(hover_fill(), (Rgb{44, 43, 43}));
    // The same button now restores.
    ASSERT_NO_FATAL_FAILURE(click_at(1920 - 48 - 21, 17));
    ASSERT_TRUE(frames_until_true([&] { return size()[0] == kWindowWidth && !maximized(); }))
        << size()[0] << " wide, maximized " << maximized();
    ASSERT_NO_FATAL_FAILURE(click_at(kWindowWidth - 48 - 42 - 21, 17));
    EXPECT_TRUE(frames_until_true([&] { return glfwGetWindowAttrib(handle(), GLFW_ICONIFIED) == GLFW_TRUE; }));
}

}  // namespace
}  // namespace tarquen_editor::testing
