/*
 * Carries out window operations on X11, through GLFW where it offers them and through raw Xlib
 * events where it does not. Interactive moves and resizes are handed to the window manager with a
 * _NET_WM_MOVERESIZE client message, whose five values are built by two free functions that need
 * no display.
 */
#include <tarquen_editor/x11_window_ops.hpp>

#include <GLFW/glfw3.h>
#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3native.h>

namespace tarquen_editor {
namespace {

constexpr long kButton1 = 1;
constexpr long kSourceApplication = 1;

}  // namespace

// Direction codes of _NET_WM_MOVERESIZE: the sizing edges count clockwise from the top left
// corner, 0 to 7, and 8 means a plain move.
long move_resize_direction(std::optional<ResizeDirection> direction) noexcept {
    if (!direction) return 8;
    switch (*direction) {
        case ResizeDirection::NorthWest: return 0;
        case ResizeDirection::North: return 1;
        case ResizeDirection::NorthEast: return 2;
        case ResizeDirection::East: return 3;
        case ResizeDirection::SouthEast: return 4;
        case ResizeDirection::South: return 5;
        case ResizeDirection::SouthWest: return 6;
        case ResizeDirection::West: return 7;
    }
    return 8;
}

// The order is fixed by the message: pointer position on the root window, direction, button,
// source. A resize to the east from (100, 40) gives {100, 40, 3, 1, 1}.
std::array<long, 5> move_resize_data(std::optional<ResizeDirection> direction, int root_x, int root_y) noexcept {
    return {root_x, root_y, move_resize_direction(direction), kButton1, kSourceApplication};
}

// The title is read once, here; a later change of the window's name does not reach title_.
X11WindowOps::X11WindowOps(std::shared_ptr<render_platform::window::Window> window) : window_(std::move(window)) {
    char* name = nullptr;
    if (XFetchName(glfwGetX11Display(), glfwGetX11Window(window_->handle()), &name) != 0 && name != nullptr) {
        title_ = name;
        // Xlib allocates the name, and the caller has to free it with XFree after copying.
        XFree(name);
    }
}

bool X11WindowOps::focused() const { return window_->focused(); }

bool X11WindowOps::windowed() const { return !window_->fullscreen(); }

bool X11WindowOps::resizable() const { return glfwGetWindowAttrib(window_->handle(), GLFW_RESIZABLE) == GLFW_TRUE; }

// GLFW reads the window manager's state property: maximized only with
// both the horizontal and the vertical state.
bool X11WindowOps::maximized() const { return glfwGetWindowAttrib(window_->handle(), GLFW_MAXIMIZED) == GLFW_TRUE; }

void X11WindowOps::set_decorated(bool decorated) {
    glfwSetWindowAttrib(window_->handle(), GLFW_DECORATED, decorated ? GLFW_TRUE : GLFW_FALSE);
}

void X11WindowOps::set_maximized(bool maximized) {
    if (maximized) {
        glfwMaximizeWindow(window_->handle());
    } else {
        // GLFW's restore also brings back a minimized window.
        glfwRestoreWindow(window_->handle());
    }
}

void X11WindowOps::minimize() { glfwIconifyWindow(window_->handle()); }

// Just raises GLFW's close flag; the window stays until the code that polls the flag acts on it.
void X11WindowOps::close() { glfwSetWindowShouldClose(window_->handle(), GLFW_TRUE); }

void X11WindowOps::start_move() { send_move_resize(std::nullopt); }

void X11WindowOps::start_resize(ResizeDirection direction) { send_move_resize(direction); }

void X11WindowOps::send_move_resize(std::optional<ResizeDirection> direction) {
    Display* display = glfwGetX11Display();
    const ::Window window = glfwGetX11Window(window_->handle());
    ::Window root = 0;
    ::Window child = 0;
    int root_x = 0, root_y = 0, x = 0, y = 0;
    unsigned int mask = 0;
    // Supplies the pointer position in root coordinates and also the root window that the message
    // is sent to below.
    XQueryPointer(display, window, &root, &child, &root_x, &root_y, &x, &y, &mask);
    // The window manager grabs the pointer for the move: ours must go.
    XUngrabPointer(display, CurrentTime);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "_NET_WM_MOVERESIZE", False);
    // Format 32 means the data is read as longs, of which a client message holds five.
    event.xclient.format = 32;
    const std::array<long, 5> data = move_resize_data(direction, root_x, root_y);
    for (std::size_t i = 0; i < data.size(); ++i) event.xclient.data.l[i] = data[i];
    // The message goes to the root window with the substructure masks, which is where a window
    // manager listens for such requests.
    XSendEvent(display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    // Xlib buffers requests, so without the flush the drag might start late.
    XFlush(display);
}

// Puts a made-up release of the left button into the window's own event stream, for a press whose
// real release does not arrive there. The pointer coordinates stay zero.
void X11WindowOps::release_left_button() {
    Display* display = glfwGetX11Display();
    const ::Window window = glfwGetX11Window(window_->handle());
    XEvent event{};
    event.xbutton.type = ButtonRelease;
    event.xbutton.display = display;
    event.xbutton.window = window;
    event.xbutton.root = DefaultRootWindow(display);
    event.xbutton.button = Button1;
    event.xbutton.same_screen = True;
    XSendEvent(display, window, False, ButtonReleaseMask, &event);
    XFlush(display);
}

}  // namespace tarquen_editor
