#include "window_fixture.hpp"

// Xlib's macros clash with GoogleTest's names: only this file sees them.
#include <GLFW/glfw3.h>
#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3native.h>

namespace render_platform::window::testing {

void WindowTest::sync_server() { XSync(glfwGetX11Display(), False); }

}  // namespace render_platform::window::testing
