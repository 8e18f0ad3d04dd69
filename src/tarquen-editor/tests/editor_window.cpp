#include "editor_window.hpp"

// Xlib's macros clash with GoogleTest's names: only this file sees them.
#include <GLFW/glfw3.h>
#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3native.h>

namespace tarquen_editor::testing {

void EditorInWindow::frame() {
    XSync(glfwGetX11Display(), False);
    app.update();
}

void EditorInWindow::take_focus_away() { x11->focus(DefaultRootWindow(x11->display())); }

}  // namespace tarquen_editor::testing
