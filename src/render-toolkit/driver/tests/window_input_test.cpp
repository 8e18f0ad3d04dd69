// A real window on the test's own X server, driven by XTest: the window
// shell's input reaches the camera drivers, and a GUI panel under the
// pointer keeps the wheel from the camera.

#include "window_frames.hpp"

#include <render_toolkit/driver/camera.hpp>
#include <render_toolkit/driver/orbit_camera.hpp>
#include <render_toolkit/spawn/camera.hpp>

#include <render_platform/app/app.hpp>
#include <render_platform/app/transform.hpp>
#include <render_platform/app/visibility.hpp>
#include <render_platform/render/camera.hpp>
#include <render_platform/window/gui_plugin.hpp>
#include <render_platform/window/input_state.hpp>
#include <render_platform/window/window_plugin.hpp>

#include <test_support/x11/x11_session.hpp>
#include <test_support/x11/xvfb.hpp>

#include <imgui.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace render_toolkit::driver {
namespace {

namespace app = render_platform::app;
namespace rr = render_platform::render;
namespace rw = render_platform::window;

// The positions in the tests rest on this size: the panel covers x from 0 to 64, so 20 lies on it
// and 100 beside it, and a drag from 60 to 92 crosses a quarter of the width.
constexpr int kWidth = 128;
constexpr int kHeight = 96;

// An application with one window and one orbit camera, ready for input once constructed.
struct WindowedCamera {
    explicit WindowedCamera(bool panel) {
        test_support::x11::process_display();
        x11 = std::make_unique<test_support::x11::X11Session>();
        a.add_plugins(app::TransformPlugin{}, app::VisibilityPlugin{});
        rw::WindowPlugin window;
        window.window.title = "camera input test";
        window.window.width = kWidth;
        window.window.height = kHeight;
        a.add_plugins(std::move(window));
        if (panel) {
            a.add_plugins(rw::GuiPlugin{});
            // A panel over the window's left half.
            a.add_systems(app::Update{}, app::system("test::panel", [](app::World&) {
                              // ImGui keeps no panel by itself, so position, size and content are
                              // submitted anew in each Update.
                              ImGui::SetNextWindowPos(ImVec2(0, 0));
                              ImGui::SetNextWindowSize(ImVec2(kWidth / 2.0f, kHeight));
                              ImGui::Begin("panel", nullptr, ImGuiWindowFlags_NoDecoration);
                              // End has to follow Begin whatever Begin returns.
                              ImGui::End();
                          }));
        }
        a.add_plugins(camera::CameraDriverPlugin{});
        pan_orbit::OrbitCamera orbit;
        orbit.target_radius = 5.0f;
        rr::Camera c;
        c.target = rr::WindowTarget{};
        camera = a.world().spawn(std::move(c), rr::Camera3d{}, app::Transform{}, orbit, spawn::camera::WindowCamera{});
        // Lets the window and the controller come up before a test sends input.
        frames(5);
    }

    // A failed update ends only this helper and marks the test as failed; the calling test carries
    // on.
    void frames(int count) { testing::window_frames(a, count); }
    bool frames_until(const std::function<bool()>& done) { return testing::window_frames_until(a, done); }
    const pan_orbit::OrbitCamera& orbit() { return *a.world().get<pan_orbit::OrbitCamera>(camera); }
    // Compares x only. False while the cursor is outside the window or no primary window exists.
    bool cursor_at(double x) {
        for (const rw::WindowState& w : a.world().query<const rw::WindowState, app::With<rw::PrimaryWindowMarker>>()) {
            return w.physical_cursor && (*w.physical_cursor)[0] == x;
        }
        return false;
    }
    void scroll_up() { testing::scroll_up(*x11); }

    // Declared before the app, so the app is destroyed first and the X session outlives its
    // window.
    std::unique_ptr<test_support::x11::X11Session> x11;
    app::App a;
    app::Entity camera;
};

TEST(WindowInput, AnXTestDragOrbitsAndTheWheelZooms) {
    WindowedCamera rig(false);
    rig.x11->move_pointer(60, 40);
    // Input from the X server arrives some frames later, so the test waits for it instead of
    // counting frames.
    ASSERT_TRUE(rig.frames_until([&] { return rig.cursor_at(60); }));
    rig.x11->button_down(1);
    // The press has to be taken in at x = 60 before the pointer moves, or the drag would start at
    // its end point.
    rig.frames(3);
    rig.x11->move_pointer(92, 40);
    ASSERT_TRUE(rig.frames_until([&] { return rig.orbit().target_yaw != 0.0f; }));
    // 32 of 128 pixels to the right: a quarter of a turn the other way.
    EXPECT_NEAR(rig.orbit().target_yaw, -0.5f * 3.14159265f, 1e-4f);
    rig.x11->button_up(1);
    rig.scroll_up();
    EXPECT_TRUE(rig.frames_until([&] { return rig.orbit().target_radius < 5.0f; }));
}

TEST(WindowInput, TheWheelOverAPanelDoesNotZoom) {
    WindowedCamera rig(true);
    rig.x11->move_pointer(20, 40);
    ASSERT_TRUE(rig.frames_until([&] {
        // The resource may not exist yet on early frames, hence the null check.
        const auto* claims = rig.a.world().get_resource<rw::GuiInputClaims>();
        return claims != nullptr && claims->wants_pointer;
    }));
    rig.scroll_up();
    // A zoom that must not happen cannot be waited for, so a fixed number of frames gives the
    // wheel time to arrive.
    rig.frames(20);
    EXPECT_EQ(rig.orbit().target_radius, 5.0f);
    // Beside the panel the same wheel zooms.
    rig.x11->move_pointer(100, 40);
    // The claim has to be gone before the scroll, or this wheel step would be kept from the camera
    // as well.
    ASSERT_TRUE(rig.frames_until([&] { return !rig.a.world().resource<rw::GuiInputClaims>().wants_pointer; }));
    rig.scroll_up();
    EXPECT_TRUE(rig.frames_until([&] { return rig.orbit().target_radius < 5.0f; }));
}

}  // namespace
}  // namespace render_toolkit::driver
