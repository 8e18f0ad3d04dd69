#include "test_support/x11/x11_session.hpp"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <bit>
#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <thread>

namespace test_support::x11 {
namespace {

// One channel of a pixel under `mask`, scaled to 8 bits.
std::uint8_t channel(unsigned long pixel, unsigned long mask) {
    if (mask == 0) return 0;
    const int shift = std::countr_zero(mask);
    const int bits = std::popcount(mask);
    const unsigned long value = (pixel & mask) >> shift;
    const unsigned long top = (1ul << bits) - 1;
    return static_cast<std::uint8_t>((value * 255 + top / 2) / top);
}

}  // namespace

X11Session::X11Session() {
    const char* name = std::getenv("DISPLAY");
    display_ = XOpenDisplay(name);
    if (display_ == nullptr) throw std::runtime_error(std::string("cannot connect to X display ") + (name ? name : "(DISPLAY unset)"));
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display_, &event, &error, &major, &minor)) {
        XCloseDisplay(display_);
        throw std::runtime_error("the X server has no XTest extension");
    }
}

X11Session::~X11Session() { XCloseDisplay(display_); }

void X11Session::key_down(const std::string& keysym) {
    const KeySym sym = XStringToKeysym(keysym.c_str());
    if (sym == NoSymbol) throw std::invalid_argument("unknown keysym " + keysym);
    XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, sym), True, CurrentTime);
    XSync(display_, False);
}

void X11Session::key_up(const std::string& keysym) {
    const KeySym sym = XStringToKeysym(keysym.c_str());
    if (sym == NoSymbol) throw std::invalid_argument("unknown keysym " + keysym);
    XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, sym), False, CurrentTime);
    XSync(display_, False);
}

void X11Session::move_pointer(int x, int y) {
    XTestFakeMotionEvent(display_, DefaultScreen(display_), x, y, CurrentTime);
    XSync(display_, False);
}

void X11Session::button_down(unsigned button) {
    XTestFakeButtonEvent(display_, button, True, CurrentTime);
    XSync(display_, False);
}

void X11Session::button_up(unsigned button) {
    XTestFakeButtonEvent(display_, button, False, CurrentTime);
    XSync(display_, False);
}

RootCapture X11Session::capture(int x, int y, std::uint32_t width, std::uint32_t height) const {
    XImage* image = XGetImage(display_, DefaultRootWindow(display_), x, y, width, height, AllPlanes, ZPixmap);
    if (image == nullptr) throw std::runtime_error("XGetImage of the root window failed");
    RootCapture capture;
    capture.width = width;
    capture.height = height;
    capture.rgba.resize(std::size_t{width} * height * 4);
    for (std::uint32_t row = 0; row < height; ++row)
        for (std::uint32_t column = 0; column < width; ++column) {
            const unsigned long pixel = XGetPixel(image, static_cast<int>(column), static_cast<int>(row));
            std::uint8_t* out = capture.rgba.data() + (std::size_t{row} * width + column) * 4;
            out[0] = channel(pixel, image->red_mask);
            out[1] = channel(pixel, image->green_mask);
            out[2] = channel(pixel, image->blue_mask);
            out[3] = 255;
        }
    XDestroyImage(image);
    return capture;
}

RootCapture X11Session::capture_all() const {
    const Screen* screen = DefaultScreenOfDisplay(display_);
    return capture(0, 0, static_cast<std::uint32_t>(screen->width), static_cast<std::uint32_t>(screen->height));
}

// The probe's time precedes every grab since the server started, so a free
// pointer refuses it as an invalid time instead of granting it; a pointer
// another client holds answers that it is grabbed.
bool X11Session::pointer_grabbed_elsewhere() const {
    constexpr Time kBeforeAnyGrab = 1;
    const int status = XGrabPointer(display_, DefaultRootWindow(display_), False, 0, GrabModeAsync, GrabModeAsync, None,
                                    None, kBeforeAnyGrab);
    if (status == GrabSuccess) XUngrabPointer(display_, CurrentTime);
    XSync(display_, False);
    return status == AlreadyGrabbed;
}

void X11Session::focus(unsigned long window) {
    // A new window is shown when the window manager maps it, in its own time; focusing it before is an X error.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!viewable(window) && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    XSetInputFocus(display_, window, RevertToParent, CurrentTime);
    XSync(display_, False);
}

void X11Session::request_close(unsigned long window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display_, window, False, NoEventMask, &event);
    XSync(display_, False);
}

bool X11Session::viewable(unsigned long window) const {
    XSync(display_, False);
    // A window gone meanwhile fails the request: an error, not the end of the test.
    const auto previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    XWindowAttributes attributes{};
    const Status found = XGetWindowAttributes(display_, window, &attributes);
    XSync(display_, False);
    XSetErrorHandler(previous);
    return found != 0 && attributes.map_state == IsViewable;
}

std::string X11Session::window_title(unsigned long window) const {
    char* name = nullptr;
    if (!XFetchName(display_, window, &name) || name == nullptr) return {};
    std::string title = name;
    XFree(name);
    return title;
}

std::string X11Session::window_class(unsigned long window) const {
    XClassHint hint{};
    if (!XGetClassHint(display_, window, &hint)) return {};
    std::string name = hint.res_class != nullptr ? hint.res_class : "";
    XFree(hint.res_name);
    XFree(hint.res_class);
    return name;
}

}  // namespace test_support::x11
