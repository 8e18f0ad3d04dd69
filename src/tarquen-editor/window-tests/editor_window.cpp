/*
 * Drives the workspace in a real window, one app update at a time, with input sent through the X
 * server. open() has to come first, as it creates the session, the app and the system that draws
 * the workspace; show() then puts a workspace into the resource which that system reads at each
 * update. Clicks and drags run frames between their events, so that press, movement and release
 * reach the app separately.
 */
#include "editor_window.hpp"

#include <tarquen_editor/viewport_view.hpp>

#include <test_support/gui_window.hpp>
#include <test_support/x11/pointer_click.hpp>
#include <test_support/x11/xvfb.hpp>

// Xlib's macros clash with GoogleTest's names: only this file sees them.
#include <GLFW/glfw3.h>
#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3native.h>

namespace tarquen_editor::testing {

namespace rp = render_platform::app;

void EditorWindowTest::open(std::uint32_t width, std::uint32_t height, bool real_viewport, bool editor_look) {
    test_support::x11::process_display();
    x11 = std::make_unique<test_support::x11::X11Session>();
    width_ = width;
    height_ = height;
    app = std::make_unique<WorkspaceApp>(!real_viewport);
    if (real_viewport) view::register_view<viewport::Viewport>(app->app);
    rp::App& built = app->app;
    test_support::add_gui_window(built, width, height);
    rp::World& world = built.world();
    if (editor_look) {
        built.add_plugins(EditorStylePlugin{});
    } else {
        world.insert_resource(EditorStyle{});
    }
    // No workspace yet: the drawing system passes a null pointer until show() sets one.
    world.insert_resource(ShownWorkspace{std::nullopt, world.spawn(),
                                         workspace::Rect{0, 0, static_cast<float>(width), static_cast<float>(height)}});
    built.add_systems(rp::Update{}, rp::system("test::draw_workspace", [](rp::World& world) {
                          world.resource_scope<ShownWorkspace>([](rp::World& world, rp::Mut<ShownWorkspace> shown) {
                              // Drawing needs mutable access each frame, which would otherwise
                              // mark the resource as changed every time.
                              ShownWorkspace& held = shown.bypass_change_detection();
                              workspace::draw_workspace(held.workspace ? &*held.workspace : nullptr, held.region,
                                                        held.window, world);
                          });
                      }));
    // Away from the window: nothing is hovered until a test moves there.
    x11->move_pointer(1900, 1000);
    frame();
}

void EditorWindowTest::TearDown() {
    // Null when a test ended without calling open().
    if (app) {
        EXPECT_EQ(test_support::validation_messages(app->app), std::vector<std::string>{});
    }
}

void EditorWindowTest::show(const layout::ViewerLayout& layout) {
    world().resource_mut<ShownWorkspace>()->workspace = workspace::ViewerWorkspace::from_layout(layout, world());
    frames(2);
}

workspace::ViewerWorkspace& EditorWindowTest::workspace() {
    // Valid only after show(), since the optional is dereferenced.
    return *world().resource_mut<ShownWorkspace>().bypass_change_detection().workspace;
}

void EditorWindowTest::frame() {
    // False keeps the events already queued; True would discard the input just sent.
    XSync(glfwGetX11Display(), False);
    app->app.update();
}

bool EditorWindowTest::frames_until(const std::function<bool()>& done) {
    // `done` is asked after each frame, so at least one frame runs and at most 200.
    for (int attempt = 0; attempt < 200; ++attempt) {
        frame();
        if (done()) return true;
    }
    return false;
}

void EditorWindowTest::click(float x, float y, unsigned button) {
    test_support::x11::click(*x11, static_cast<int>(x), static_cast<int>(y), [this](int count) { frames(count); }, 3, button);
}

void EditorWindowTest::drag(float from_x, float from_y, float to_x, float to_y) {
    move(from_x, from_y);
    frames(2);
    x11->button_down(1);
    frames(2);
    constexpr int kSteps = 10;
    for (int step = 1; step <= kSteps; ++step) {
        // Starts at 1 / 10 and ends at exactly 1: a drag from 100 to 200 visits 110, 120 and so on
        // up to 200, so the release happens at the target.
        const float t = static_cast<float>(step) / kSteps;
        move(from_x + (to_x - from_x) * t, from_y + (to_y - from_y) * t);
        frame();
    }
    frames(2);
    x11->button_up(1);
    frames(3);
}

}  // namespace tarquen_editor::testing
