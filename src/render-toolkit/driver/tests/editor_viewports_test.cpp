#include <test_support/render_toolkit/camera_rig.hpp>

#include <render_toolkit/driver/pan_orbit.hpp>

#include <tarquen_editor/editor.hpp>
#include <tarquen_editor/view/components.hpp>
#include <tarquen_editor/viewport.hpp>

#include <gtest/gtest.h>

namespace render_toolkit::driver::pan_orbit {
namespace {

using namespace driver::testing;
namespace view = tarquen_editor::view;
namespace vp = tarquen_editor::viewport;

/// The editor with two viewports side by side, A on the left half and B on
/// the right, each bound to its own orbit camera; the pointer's pane is
/// hovered and owns input, as the workspace marks it.
struct TwoViewports : CameraRig {
    TwoViewports() {
        world.insert_resource(tarquen_editor::Editor{});
        world.insert_resource(rw::GuiInputClaims{});
        a = spawn_camera(0, 0, 5);
        b = spawn_camera(0, 0, 5);
        pane_a = world.spawn(vp::ViewportState{}, vp::ViewportCameraBinding{vp::Direct{a}}, view::ViewActive{});
        pane_b = world.spawn(vp::ViewportState{}, vp::ViewportCameraBinding{vp::Direct{b}}, view::ViewActive{});
        frames(2);
    }
    void point_at(double x, double y) {
        cursor(x, y);
        for (const app::Entity pane : {pane_a, pane_b}) {
            world.remove<view::ViewHovered>(pane);
            world.remove<view::ViewInputOwner>(pane);
        }
        const app::Entity pane = x < kWidth / 2 ? pane_a : pane_b;
        world.insert(pane, view::ViewHovered{}, view::ViewInputOwner{});
    }
    app::Entity a, b, pane_a, pane_b;
};

TEST(EditorViewports, ADragInOneViewportOrbitsOnlyItsCamera) {
    for (const bool left : {true, false}) {
        TwoViewports rig;
        const double x = left ? 200 : 600;
        rig.point_at(x, 300);
        rig.press(kLeft);
        rig.frame();
        rig.point_at(x + 50, 300);
        rig.frame();
        EXPECT_EQ(rig.orbit(rig.a).target_yaw != 0.0f, left);
        EXPECT_EQ(rig.orbit(rig.b).target_yaw != 0.0f, !left);
    }
}

TEST(EditorViewports, TheWheelZoomsTheHoveredViewportAndNotOverAPanel) {
    TwoViewports rig;
    rig.point_at(600, 300);
    rig.scroll(1);
    rig.frame();
    EXPECT_EQ(rig.orbit(rig.a).target_radius, 5.0f);
    EXPECT_LT(rig.orbit(rig.b).target_radius, 5.0f);
    const float b_radius = rig.orbit(rig.b).target_radius;
    // A panel over the viewport wants the pointer: no zoom, and zooming is back afterwards.
    rig.world.resource_mut<rw::GuiInputClaims>()->wants_pointer = true;
    rig.scroll(1);
    rig.frame();
    EXPECT_EQ(rig.orbit(rig.b).target_radius, b_radius);
    EXPECT_EQ(rig.orbit(rig.b).zoom_sensitivity, 1.0f);
    rig.world.resource_mut<rw::GuiInputClaims>()->wants_pointer = false;
    rig.scroll(1);
    rig.frame();
    EXPECT_LT(rig.orbit(rig.b).target_radius, b_radius);
}

}  // namespace
}  // namespace render_toolkit::driver::pan_orbit
