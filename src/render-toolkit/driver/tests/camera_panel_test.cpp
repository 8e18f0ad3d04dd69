/*
 * Drives the camera settings panel through headless GUI frames and checks where it opens, which
 * rows it shows and what closes it. Each test sets up cameras, cursor and mouse buttons in the
 * world, draws one or more frames, then reads the panel's ImGui window or the CameraPanel
 * resource. The window can be inspected only after a frame has drawn it.
 */
#include <test_support/render_toolkit/camera_rig.hpp>

#include "test_support/editor/headless_gui.hpp"

#include <render_toolkit/driver/camera_panel.hpp>
#include <render_toolkit/driver/pan_orbit.hpp>

#include <imgui_internal.h>

#include <gtest/gtest.h>

namespace render_toolkit::driver::pan_orbit {
namespace {

using namespace driver::testing;
using tarquen_editor::testing::HeadlessGui;

// Has to equal the title the panel gives its window, since the lookup below goes by name.
constexpr const char* kTitle = "Pan Orbit Camera Settings";

// Starts with the panel marked open, so the first `draw` already handles it. Tests add their own
// cameras, because the panel closes itself unless there is exactly one.
struct PanelRig : CameraRig {
    PanelRig() { world.resource_mut<CameraPanel>()->open = true; }
    /// One GUI frame drawing the panel, the GUI's pointer at `pointer`.
    void draw(ImVec2 pointer = ImVec2(-1, -1)) {
        gui.frame([&] { pop_setting_panel(world); }, pointer);
        // Ends the "just pressed" state, so that a press counts in a single `draw` and not in the
        // following ones.
        world.resource_mut<rw::MouseInput>()->clear_just();
    }
    // Null until a frame has drawn the panel.
    const ImGuiWindow* panel_window() const { return ImGui::FindWindowByName(kTitle); }
    HeadlessGui gui;
};

TEST(CameraPanel, OpensBelowTheCursorOrAtTheTopLeftWhenItIsOutside) {
    struct Case {
        std::optional<std::array<double, 2>> cursor;
        float scale;
        ImVec2 expected;
    };
    // The physical cursor is divided by the scale factor and the panel opens 20 below it: (100,
    // 60) at scale 2 gives (50, 30 + 20) = (50, 50).
    for (const Case& c : {Case{std::nullopt, 1.0f, {0, 20}}, Case{{{100, 60}}, 1.0f, {100, 80}}, Case{{{100, 60}}, 2.0f, {50, 50}}}) {
        PanelRig rig;
        rig.spawn_camera(0, 0, 5);
        rig.world.get_mut<rw::WindowState>(rig.window)->physical_cursor = c.cursor;
        rig.world.get_mut<rw::WindowState>(rig.window)->scale_factor_override = c.scale;
        rig.draw();
        rig.draw();
        ASSERT_NE(rig.panel_window(), nullptr);
        EXPECT_EQ(rig.panel_window()->Pos.x, c.expected.x);
        EXPECT_EQ(rig.panel_window()->Pos.y, c.expected.y);
    }
}

TEST(CameraPanel, AnOrthographicCameraShowsOnlyTheNavigationRows) {
    float heights[2];
    float row = 0.0f;
    for (const bool ortho : {false, true}) {
        PanelRig rig;
        rig.spawn_camera(0, 0, 5, Eigen::Vector3f::Zero(), ortho ? rr::Projection{rr::OrthographicProjection{}} : CameraRig::perspective());
        // An auto-sized window needs more than one frame before its size fits its content.
        for (int i = 0; i < 3; ++i) rig.draw();
        // `ortho` serves as the index: 0 holds the perspective height, 1 the orthographic one.
        heights[ortho] = rig.panel_window()->Size.y;
        row = ImGui::GetFrameHeight();
    }
    // Four rows fewer: the heading, the field of view and the two clipping planes.
    EXPECT_GT(heights[0] - heights[1], 4 * row - 1.0f);
}

TEST(CameraPanel, APressOutsideClosesItAndOneInsideKeepsIt) {
    PanelRig rig;
    rig.spawn_camera(0, 0, 5);
    rig.draw();
    rig.draw();
    const ImVec2 pos = rig.panel_window()->Pos;
    const ImVec2 size = rig.panel_window()->Size;
    rig.press(kLeft);
    rig.draw(ImVec2(pos.x + size.x, pos.y + size.y));  // the corner counts as inside
    EXPECT_TRUE(rig.world.resource<CameraPanel>().open);
    rig.release(kLeft);
    rig.draw();
    // The right button closes the panel as well; the pointer is now one unit past the right edge.
    rig.press(kRight);
    rig.draw(ImVec2(pos.x + size.x + 1, pos.y + 1));
    EXPECT_FALSE(rig.world.resource<CameraPanel>().open);
    EXPECT_FALSE(rig.world.resource<CameraPanel>().position.has_value());
}

TEST(CameraPanel, ClosesWithoutExactlyOneOrbitCamera) {
    PanelRig rig;
    rig.draw();
    EXPECT_FALSE(rig.world.resource<CameraPanel>().open);
    // Closed by the first half, so it is opened again; otherwise the check with two cameras would
    // pass without testing anything.
    rig.world.resource_mut<CameraPanel>()->open = true;
    rig.spawn_camera(0, 0, 5);
    rig.spawn_camera(0, 0, 5);
    rig.draw();
    EXPECT_FALSE(rig.world.resource<CameraPanel>().open);
}

}  // namespace
}  // namespace render_toolkit::driver::pan_orbit
