#pragma once

// The application's one window. GLFW is not thread-safe: the window is made,
// polled and dropped on the thread that runs the application, and every GLFW
// call goes through it.

#include "render_platform/window/button_queue.hpp"
#include "render_platform/window/update_mode.hpp"
#include "render_platform/window/window_event.hpp"
#include "render_platform/window/window_input.hpp"

#include <vorrik_utils/error.hpp>

#include <vulkan/vulkan.h>

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

struct GLFWwindow;

namespace render_platform::window {

class WindowError : public vorrik_utils::Error {
public:
    using vorrik_utils::Error::Error;
};

struct WindowOptions {
    std::string title = "window";
    std::uint32_t width = 1280;
    std::uint32_t height = 720;
    /// The X11 class of the window (WM_CLASS); empty keeps GLFW's own.
    std::string x11_class;
};

class Window {
public:
    /// Throws `WindowError` when no display can be opened or GLFW has no Vulkan loader.
    explicit Window(const WindowOptions& options);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    /// The instance extensions a surface of this window needs.
    static std::vector<std::string> instance_extensions();
    /// Whether a queue family can present to windows of this display.
    static bool can_present(VkInstance instance, VkPhysicalDevice physical, std::uint32_t family);

    GLFWwindow* handle() const noexcept { return window_; }
    /// The X11 window id.
    unsigned long x11_window() const noexcept;

    /// Starts a frame: clears the frame's input and events, then takes what arrived.
    void poll_events();
    /// Like `poll_events`, first waiting as the current update mode says.
    void wait_events(const UpdateModes& modes);

    const WindowInput& input() const noexcept { return input_; }
    /// Whether mouse buttons pressed during the last frame wait for the next
    /// ones (each click gets frames of its own); the next frame then does not
    /// wait for input.
    bool holds_input() const noexcept { return buttons_.holds(); }
    std::span<const WindowEvent> events() const noexcept { return events_; }
    bool focused() const noexcept;
    bool close_requested() const noexcept;
    /// Takes the window off the screen at once; it lives on, presenting nothing.
    void hide();
    /// In physical pixels; zero while minimised.
    std::array<std::uint32_t, 2> framebuffer_size() const noexcept;
    void set_size(std::uint32_t width, std::uint32_t height);
    /// The window's own icon: `width` x `height` RGBA8 texels.
    void set_icon(std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> rgba);
    /// Borderless full screen on the primary monitor, or back to the size and place it had before.
    void set_fullscreen(bool fullscreen);
    bool fullscreen() const noexcept;

    /// Files dropped on the window arrive here as well as from GLFW.
    void drop(std::span<const std::string> paths);

private:
    static void on_key(GLFWwindow* window, int key, int scancode, int action, int mods);
    static void on_char(GLFWwindow* window, unsigned int codepoint);
    static void on_mouse_button(GLFWwindow* window, int button, int action, int mods);
    static void on_cursor(GLFWwindow* window, double x, double y);
    static void on_cursor_enter(GLFWwindow* window, int entered);
    static void on_scroll(GLFWwindow* window, double x, double y);
    static void on_framebuffer(GLFWwindow* window, int width, int height);
    static void on_focus(GLFWwindow* window, int focused);
    static void on_close(GLFWwindow* window);
    static void on_drop(GLFWwindow* window, int count, const char** paths);
    void begin_frame();
    void end_polling();

    GLFWwindow* window_ = nullptr;
    std::array<int, 4> windowed_{0, 0, 0, 0};  // x, y, width, height before full screen
    WindowInput input_;
    ButtonQueue buttons_;
    std::vector<WindowEvent> events_;
};

}  // namespace render_platform::window
