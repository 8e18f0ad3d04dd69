/*
 * Feeds key, cursor and wheel input to a CameraRig and checks that Ctrl with the wheel changes a
 * perspective camera's field of view while its orbit radius stays put. Each test queues its input
 * first and then runs a frame, because the results are read back from the camera's components
 * afterwards. The tests also watch OrbitZoomSensitivityBackup, which has to be empty again once a
 * frame is over, even when the camera loses its controller in the middle of it.
 */
#include <test_support/render_toolkit/camera_rig.hpp>

#include <render_toolkit/driver/camera_input.hpp>
#include <render_toolkit/driver/mouse_wheel_fov.hpp>
#include <render_toolkit/driver/orbit_controller.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace render_toolkit::driver::mouse_wheel_fov {
namespace {

using namespace driver::testing;
using pan_orbit::OrbitCamera;

constexpr float kRad = 0.01745329f;

// Starts from the rig's own perspective and replaces only the angle, so the other projection
// values stay the same in each case. The angle is stored in radians.
rr::Projection perspective_at(float degrees) {
    rr::Projection projection = CameraRig::perspective();
    std::get<rr::PerspectiveProjection>(projection.kind).fov = degrees * kRad;
    return projection;
}

// Works for perspective cameras only: std::get throws when the projection holds another kind.
float fov_degrees(const CameraRig& rig, app::Entity camera) {
    return std::get<rr::PerspectiveProjection>(rig.world.get<rr::Projection>(camera)->kind).fov / kRad;
}

struct FovCase {
    std::string name;
    float start_degrees;
    // All entries are sent before a single frame, so they act as one sum.
    std::vector<float> scrolls;
    bool ctrl;
    float expected_degrees;
    // Whether target_radius has to move away from its starting value of 10.
    bool zooms;
};

void PrintTo(const FovCase& c, std::ostream* os) { *os << c.name; }

class WheelFov : public ::testing::TestWithParam<FovCase> {};

TEST_P(WheelFov, CtrlWheelTurnsTheFieldOfViewInsteadOfZooming) {
    const FovCase& c = GetParam();
    CameraRig rig;
    const app::Entity camera = rig.spawn_camera(0, 0, 10, Eigen::Vector3f::Zero(), perspective_at(c.start_degrees));
    rig.cursor(400, 300);
    // A frame without wheel input comes first, so a change seen after the next frame comes from
    // the scrolls.
    rig.frame();
    if (c.ctrl) rig.press(rw::Key::ControlLeft);
    for (const float s : c.scrolls) rig.scroll(s);
    rig.frame();
    EXPECT_NEAR(fov_degrees(rig, camera), c.expected_degrees, 1e-3f);
    EXPECT_EQ(rig.orbit(camera).target_radius != 10.0f, c.zooms);
    // The sensitivity is back after the controller ran.
    EXPECT_EQ(rig.orbit(camera).zoom_sensitivity, 1.0f);
    EXPECT_FALSE(rig.world.resource<OrbitZoomSensitivityBackup>().saved.has_value());
}

// One wheel unit is worth 2 degrees: 45 - 1 * 2 = 43 and 45 + 2 * 2 = 49. At the limits the same
// step would give 8 or 122, so the angle has to stay at 10 or 120.
INSTANTIATE_TEST_SUITE_P(Cases, WheelFov,
                         ::testing::Values(FovCase{"UpNarrows", 45, {1}, true, 43, false}, FovCase{"DownWidens", 45, {-2}, true, 49, false},
                                           FovCase{"MinimumHolds", 10, {1}, true, 10, false},
                                           FovCase{"MaximumHolds", 120, {-1}, true, 120, false},
                                           FovCase{"OppositeScrollsCancelButStillNoZoom", 45, {1, -1}, true, 45, false},
                                           FovCase{"WithoutCtrlTheWheelZooms", 45, {1}, false, 45, true}),
                         [](const auto& info) { return info.param.name; });

// Uses the right Ctrl key, where the table above uses the left one.
TEST(WheelFov, ReleasingCtrlZoomsAgainOnTheNextFrame) {
    CameraRig rig;
    const app::Entity camera = rig.spawn_camera(0, 0, 10);
    rig.cursor(400, 300);
    rig.press(rw::Key::ControlRight);
    rig.scroll(1);
    rig.frame();
    EXPECT_EQ(rig.orbit(camera).target_radius, 10.0f);
    rig.release(rw::Key::ControlRight);
    rig.scroll(1);
    rig.frame();
    EXPECT_LT(rig.orbit(camera).target_radius, 10.0f);
}

TEST(WheelFov, OrthographicCamerasNeitherZoomNorChange) {
    CameraRig rig;
    const app::Entity camera = rig.spawn_camera(0, 0, 10, Eigen::Vector3f::Zero(), rr::Projection{rr::OrthographicProjection{}});
    rig.cursor(400, 300);
    rig.press(rw::Key::ControlLeft);
    rig.scroll(3);
    rig.frame();
    EXPECT_EQ(rig.orbit(camera).target_radius, 10.0f);
    // An orthographic camera takes its scale from the orbit radius, so a scale of 10 confirms that
    // the radius did not change either.
    EXPECT_FLOAT_EQ(std::get<rr::OrthographicProjection>(rig.world.get<rr::Projection>(camera)->kind).scale, 10.0f);
}

TEST(WheelFov, AWheelOverAGuiPanelNeitherZoomsNorTurns) {
    CameraRig rig;
    rw::GuiInputClaims claims;
    claims.wants_pointer = true;
    claims.pointer_over_area = true;
    rig.world.insert_resource(claims);
    const app::Entity camera = rig.spawn_camera(0, 0, 10, Eigen::Vector3f::Zero(), perspective_at(45));
    rig.cursor(400, 300);
    // Ctrl goes down in the second pass only, so the claim is checked against plain zooming first
    // and against the angle change next. Unclaimed, a scroll of 2 with Ctrl would leave 41
    // degrees.
    for (const bool ctrl : {false, true}) {
        if (ctrl) rig.press(rw::Key::ControlLeft);
        rig.scroll(2);
        rig.frame();
        EXPECT_EQ(rig.orbit(camera).target_radius, 10.0f);
        EXPECT_NEAR(fov_degrees(rig, camera), 45.0f, 1e-3f);
    }
}

TEST(WheelFov, ABackupWhoseCameraLostItsControllerIsDropped) {
    CameraRig rig;
    const app::Entity a = rig.spawn_camera(0, 0, 10);
    // The system below stays in the schedule for the life of the app, so this flag limits the
    // removal to one frame.
    bool take_away = false;
    // Between the control step and the restore step, camera A loses its controller.
    rig.app.add_systems(app::PostUpdate{}, app::system("test::remove_controller",
                                                       [&](app::World& world) {
                                                           if (take_away) world.remove<OrbitCamera>(a);
                                                       })
                                               .after(std::string(camera_input::CameraInputSystemSet))
                                               .before("render_toolkit::driver::mouse_wheel_fov::restore_pan_orbit_zoom_sensitivity"));
    rig.cursor(400, 300);
    rig.frame();
    rig.press(rw::Key::ControlLeft);
    rig.scroll(1);
    take_away = true;
    rig.frame();
    take_away = false;
    // Shows that the removal really ran; without it the empty backup below would prove nothing.
    EXPECT_FALSE(rig.world.has<OrbitCamera>(a));
    EXPECT_FALSE(rig.world.resource<OrbitZoomSensitivityBackup>().saved.has_value());

    // Another camera: Ctrl + wheel keeps its sensitivity, and afterwards the wheel zooms it.
    const app::Entity b = rig.spawn_camera(0, 0, 10);
    // Ctrl is still held from the first camera's scroll, so this wheel step goes to the field of
    // view of the new camera.
    rig.scroll(1);
    rig.frame();
    EXPECT_EQ(rig.orbit(b).zoom_sensitivity, 1.0f);
    rig.release(rw::Key::ControlLeft);
    rig.scroll(1);
    rig.frame();
    EXPECT_LT(rig.orbit(b).target_radius, 10.0f);
}

}  // namespace
}  // namespace render_toolkit::driver::mouse_wheel_fov
