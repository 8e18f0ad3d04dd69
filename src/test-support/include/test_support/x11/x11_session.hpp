#pragma once

// A client connection to the test's X server: synthetic input through XTest
// and captures of the root window. No window manager runs, so a window's
// top-left corner sits at the root's (0, 0).

#include <cstdint>
#include <string>
#include <vector>

typedef struct _XDisplay Display;

namespace test_support::x11 {

/// Tightly packed RGBA8 rows, alpha 255.
struct RootCapture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba;
    const std::uint8_t* pixel(std::uint32_t x, std::uint32_t y) const { return rgba.data() + (std::size_t{y} * width + x) * 4; }
};

class X11Session {
public:
    /// Connects to DISPLAY; throws when it cannot, or when the server lacks XTest.
    X11Session();
    ~X11Session();
    X11Session(const X11Session&) = delete;
    X11Session& operator=(const X11Session&) = delete;

    Display* display() const noexcept { return display_; }

    /// A key by its X keysym name ("a", "Shift_L", "F11").
    void key_down(const std::string& keysym);
    void key_up(const std::string& keysym);
    void move_pointer(int x, int y);
    /// X button numbers: 1 left, 2 middle, 3 right.
    void button_down(unsigned button);
    void button_up(unsigned button);
    /// A rectangle of the root window, converted from the image's own depth and masks.
    RootCapture capture(int x, int y, std::uint32_t width, std::uint32_t height) const;
    RootCapture capture_all() const;
    /// Whether another client holds the pointer grabbed: a window manager
    /// moving or resizing a window, or a client under a pressed button.
    bool pointer_grabbed_elsewhere() const;

    /// Gives a window the keyboard focus, as a window manager would on a click, once it is on the screen.
    void focus(unsigned long window);
    /// Asks a window to close as a window manager would (WM_DELETE_WINDOW).
    void request_close(unsigned long window);
    /// Whether a window is on the screen: mapped, with its parents mapped. A
    /// destroyed window is not.
    bool viewable(unsigned long window) const;
    /// The title and the class hint of a window.
    std::string window_title(unsigned long window) const;
    std::string window_class(unsigned long window) const;

private:
    Display* display_ = nullptr;
};

}  // namespace test_support::x11
