/*
 * Wraps a GLFW window on X11 and turns its callbacks into per-frame state. A frame starts with
 * poll_events() or wait_events(): both clear the last frame's input and events, let GLFW run the
 * static callbacks, which find their Window through owner(), and then deliver queued mouse
 * buttons. Keys, text, cursor and scroll go straight to input_, while buttons pass through
 * buttons_, which can hold some for later frames. Size, focus, close and drop are appended to
 * events_, to be read before the next frame clears them.
 */
#include "render_platform/window/window.hpp"

#include "render_platform/window/glfw_keys.hpp"
#include "render_platform/window/wake.hpp"

#include <vorrik_utils/utf8.hpp>

#define GLFW_INCLUDE_VULKAN
#include <GLFW/glfw3.h>
#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3native.h>

#include <fmt/format.h>

#include <mutex>

namespace render_platform::window {
namespace {

// GLFW stays initialised once it started: terminating it while another
// window of the process is being made would race. A failed start is tried
// again by the next window.
void initialise_glfw() {
    static std::mutex mutex;
    static bool started = false;
    const std::lock_guard lock(mutex);
    if (started) return;
    if (glfwInit() != GLFW_TRUE) {
        const char* description = nullptr;
        glfwGetError(&description);
        throw WindowError(fmt::format("cannot start the window system: {}", description != nullptr ? description : "no display"));
    }
    if (glfwVulkanSupported() != GLFW_TRUE) {
        // Undone so that a later try starts afresh; started is still false.
        glfwTerminate();
        throw WindowError("the window system found no Vulkan loader");
    }
    started = true;
}

// Works because the constructor stores the pointer before it sets a callback. The Window must stay
// at its address while the GLFW window lives.
Window& owner(GLFWwindow* window) { return *static_cast<Window*>(glfwGetWindowUserPointer(window)); }

}  // namespace

// Ends the wait in wait_events() early. GLFW allows this call from any thread.
void wake_event_loop() noexcept { glfwPostEmptyEvent(); }

Window::Window(const WindowOptions& options) {
    if (options.width == 0 || options.height == 0)
        throw WindowError(fmt::format("window \"{}\": size {} x {} has a zero side", options.title, options.width, options.height));
    initialise_glfw();
    // Hints outlive the window they were set for; without the reset an earlier window's class
    // names would carry over to this one.
    glfwDefaultWindowHints();
    // A Vulkan surface cannot be made for a window that has an OpenGL context.
    glfwWindowHint(GLFW_CLIENT_API, GLFW_NO_API);
    if (!options.x11_class.empty()) {
        glfwWindowHintString(GLFW_X11_CLASS_NAME, options.x11_class.c_str());
        glfwWindowHintString(GLFW_X11_INSTANCE_NAME, options.x11_class.c_str());
    }
    // GLFW's own showing waits for the first VisibilityNotify and, while any other event is queued, spins
    // past its timeout: a window manager slow to map the frame held the constructor without end. The window
    // is made hidden and mapped here; the frames see it once the server shows it.
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    window_ = glfwCreateWindow(static_cast<int>(options.width), static_cast<int>(options.height), options.title.c_str(), nullptr,
                               nullptr);
    if (window_ == nullptr) {
        const char* description = nullptr;
        glfwGetError(&description);
        throw WindowError(fmt::format("window \"{}\" could not be made: {}", options.title,
                                      description != nullptr ? description : "unknown reason"));
    }
    XMapWindow(glfwGetX11Display(), glfwGetX11Window(window_));
    // Sends the map request now, without waiting for the server to answer.
    XFlush(glfwGetX11Display());
    glfwFocusWindow(window_);
    glfwSetWindowUserPointer(window_, this);
    glfwSetKeyCallback(window_, &Window::on_key);
    glfwSetCharCallback(window_, &Window::on_char);
    glfwSetMouseButtonCallback(window_, &Window::on_mouse_button);
    glfwSetCursorPosCallback(window_, &Window::on_cursor);
    glfwSetCursorEnterCallback(window_, &Window::on_cursor_enter);
    glfwSetScrollCallback(window_, &Window::on_scroll);
    glfwSetFramebufferSizeCallback(window_, &Window::on_framebuffer);
    glfwSetWindowFocusCallback(window_, &Window::on_focus);
    glfwSetWindowCloseCallback(window_, &Window::on_close);
    glfwSetDropCallback(window_, &Window::on_drop);
}

Window::~Window() { glfwDestroyWindow(window_); }

// Needs no Window, so a Vulkan instance can be made with these extensions before the first window.
std::vector<std::string> Window::instance_extensions() {
    initialise_glfw();
    std::uint32_t count = 0;
    const char** names = glfwGetRequiredInstanceExtensions(&count);
    return std::vector<std::string>(names, names + count);
}

bool Window::can_present(VkInstance instance, VkPhysicalDevice physical, std::uint32_t family) {
    return glfwGetPhysicalDevicePresentationSupport(instance, physical, family) == GLFW_TRUE;
}

unsigned long Window::x11_window() const noexcept { return glfwGetX11Window(window_); }

void Window::begin_frame() {
    input_.begin_frame();
    events_.clear();
}

// Has to follow the callbacks, which fill the queue. The cursor goes along because a click is
// queued with the position it was made at.
void Window::end_polling() { buttons_.deliver(input_.buttons, input_.cursor); }

void Window::poll_events() {
    begin_frame();
    glfwPollEvents();
    end_polling();
}

void Window::wait_events(const UpdateModes& modes) {
    begin_frame();
    const UpdateMode& mode = modes.current(focused());
    // A window asked to close during the last frame closes without waiting
    // for input, and one holding clicks for this frame has its input.
    if (const auto* reactive = std::get_if<Reactive>(&mode); reactive != nullptr && !close_requested() && !buttons_.holds())
        glfwWaitEventsTimeout(reactive->wait.count());
    else glfwPollEvents();
    end_polling();
}

bool Window::focused() const noexcept { return glfwGetWindowAttrib(window_, GLFW_FOCUSED) == GLFW_TRUE; }

// GLFW's flag stays set across frames, while the CloseRequested event is gone with the next
// begin_frame().
bool Window::close_requested() const noexcept { return glfwWindowShouldClose(window_) == GLFW_TRUE; }

void Window::hide() { glfwHideWindow(window_); }

std::array<std::uint32_t, 2> Window::framebuffer_size() const noexcept {
    int width = 0;
    int height = 0;
    glfwGetFramebufferSize(window_, &width, &height);
    // An iconified window counts as having no area whatever size GLFW reports, which makes
    // Swapchain::acquire() skip its frames.
    if (glfwGetWindowAttrib(window_, GLFW_ICONIFIED) == GLFW_TRUE) return {0, 0};
    return {static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)};
}

void Window::set_size(std::uint32_t width, std::uint32_t height) {
    glfwSetWindowSize(window_, static_cast<int>(width), static_cast<int>(height));
}

void Window::set_icon(std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> rgba) {
    // Four bytes per texel, so a 32 x 32 icon must come as exactly 4096 bytes.
    if (rgba.size() != std::size_t{width} * height * 4)
        throw WindowError(fmt::format("window icon: {} bytes for {} x {} RGBA texels", rgba.size(), width, height));
    // The cast is there for GLFWimage's non-const pointer. GLFW copies the texels before the call
    // returns, so rgba need not live longer.
    GLFWimage image{static_cast<int>(width), static_cast<int>(height), const_cast<unsigned char*>(rgba.data())};
    glfwSetWindowIcon(window_, 1, &image);
}

// windowed_ keeps x, y, width and height from before the switch, for the way back. The early
// return matters: a second call with true would otherwise save the fullscreen rectangle over them.
// With no monitor the window stays as it is.
void Window::set_fullscreen(bool fullscreen) {
    if (fullscreen == this->fullscreen()) return;
    if (fullscreen) {
        GLFWmonitor* monitor = glfwGetPrimaryMonitor();
        if (monitor == nullptr) return;
        glfwGetWindowPos(window_, &windowed_[0], &windowed_[1]);
        glfwGetWindowSize(window_, &windowed_[2], &windowed_[3]);
        const GLFWvidmode* mode = glfwGetVideoMode(monitor);
        // The monitor's current mode is passed on, so its resolution does not change.
        glfwSetWindowMonitor(window_, monitor, 0, 0, mode->width, mode->height, mode->refreshRate);
    } else {
        glfwSetWindowMonitor(window_, nullptr, windowed_[0], windowed_[1], windowed_[2], windowed_[3], GLFW_DONT_CARE);
    }
}

bool Window::fullscreen() const noexcept { return glfwGetWindowMonitor(window_) != nullptr; }

void Window::drop(std::span<const std::string> paths) {
    for (const std::string& path : paths) events_.push_back(FileDropped{path});
}

// GLFW_REPEAT matches neither branch, so a held key is one press until its release.
void Window::on_key(GLFWwindow* window, int key, int scancode, int action, int) {
    const KeyCode code = key_from_glfw(key, scancode);
    if (action == GLFW_PRESS) owner(window).input_.keys.press(code);
    else if (action == GLFW_RELEASE) owner(window).input_.keys.release(code);
}

void Window::on_char(GLFWwindow* window, unsigned int codepoint) { vorrik_utils::append_utf8(owner(window).input_.text, codepoint); }

void Window::on_mouse_button(GLFWwindow* window, int button, int action, int) {
    Window& self = owner(window);
    // Handed the cursor as it stands at this click; later moves in the same poll overwrite
    // input_.cursor.
    self.buttons_.push(mouse_button_from_glfw(button), action == GLFW_PRESS, self.input_.cursor);
}

void Window::on_cursor(GLFWwindow* window, double x, double y) { owner(window).input_.cursor = std::array<double, 2>{x, y}; }

void Window::on_cursor_enter(GLFWwindow* window, int entered) {
    // An empty cursor means it is outside the window. Entering needs no work, as on_cursor() sets
    // the position again.
    if (entered == GLFW_FALSE) owner(window).input_.cursor.reset();
}

void Window::on_scroll(GLFWwindow* window, double x, double y) {
    auto& scroll = owner(window).input_.scroll;
    // Summed because one poll can bring several steps: 1 and 1 make 2.
    scroll[0] += x;
    scroll[1] += y;
}

void Window::on_framebuffer(GLFWwindow* window, int width, int height) {
    // The size is in framebuffer pixels, which can differ from the units set_size() takes.
    owner(window).events_.push_back(Resized{static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)});
}

void Window::on_focus(GLFWwindow* window, int focused) { owner(window).events_.push_back(FocusChanged{focused == GLFW_TRUE}); }

void Window::on_close(GLFWwindow* window) { owner(window).events_.push_back(CloseRequested{}); }

void Window::on_drop(GLFWwindow* window, int count, const char** paths) {
    // GLFW's path strings are valid until the callback returns, so they are copied here.
    std::vector<std::string> dropped(paths, paths + count);
    owner(window).drop(dropped);
}

}  // namespace render_platform::window
