/*
 * Checks the orbit camera from its placement maths up to mouse and key input. The first tests call
 * apply_orbit_transform directly, the controller tests set a target or scroll and watch the camera
 * follow, and the driver tests move the mouse through CameraRig. Driver tests mostly read the
 * target fields, which take the full effect of a drag at once, while the current values ease
 * towards them over later frames. Input is therefore always followed by a frame before anything is
 * read.
 */
#include <test_support/render_toolkit/camera_rig.hpp>

#include <render_toolkit/driver/orbit_controller.hpp>
#include <render_toolkit/driver/pan_orbit.hpp>

#include <vorrik_log/testing/log_capture.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace render_toolkit::driver::pan_orbit {
namespace {

using namespace driver::testing;
constexpr float kPi = std::numbers::pi_v<float>;

TEST(ApplyOrbitTransform, PlacesTheCameraOnItsOrbitLookingAtTheFocus) {
    struct Case {
        float yaw, pitch, radius;
        Eigen::Vector3f focus;
    };
    // The last case has a pitch of 2.0, past a quarter turn (about 1.57), so the camera has gone
    // over the top: cos 2.0 is about -0.42 and the horizontal part of the offset changes sign.
    for (const Case& c : {Case{0, 0, 2, {0, 0, 0}}, Case{0.7f, 0.3f, 5, {1, -2, 3}}, Case{-2.0f, -1.1f, 0.5f, {4, 0, 0}},
                          Case{3.0f, 2.0f, 3, {0, 1, 0}}}) {
        app::Transform transform;
        // A scale other than one shows that the call resets it.
        transform.scale = Eigen::Vector3f(2, 2, 2);
        rr::Projection projection;
        apply_orbit_transform(c.focus, {Eigen::Vector3f::UnitX(), Eigen::Vector3f::UnitY(), Eigen::Vector3f::UnitZ()}, transform,
                              projection, c.yaw, c.pitch, c.radius);
        // Y up: positive pitch is above the focus, yaw turns about +Y from +Z.
        const Eigen::Vector3f offset(std::sin(c.yaw) * std::cos(c.pitch), std::sin(c.pitch), std::cos(c.yaw) * std::cos(c.pitch));
        EXPECT_LT((transform.translation - (c.focus + c.radius * offset)).norm(), 1e-5f);
        // The camera looks along its local -Z. The offset has length 1 and points from the focus
        // to the camera, so view direction plus offset must be zero.
        EXPECT_LT((transform.rotation * Eigen::Vector3f(0, 0, -1) + offset).norm(), 1e-5f);
        EXPECT_EQ(transform.scale, Eigen::Vector3f::Ones());
    }
}

// With these axes pitch 0 puts the camera on +Z of the focus, and a pitch of 0.5 tips it from
// there towards +Y: Y is 1 + 6 * 0.479 = 3.88 and Z is 1 + 6 * 0.878 = 6.27.
TEST(ApplyOrbitTransform, ZUpAxesAndOrthographicScale) {
    app::Transform transform;
    rr::OrthographicProjection ortho;
    ortho.near = 2.0f;
    ortho.far = 10.0f;
    rr::Projection projection{ortho};
    // Pitch about X, yaw about Z: the camera rests on +Y turned by yaw about Z, raised by pitch.
    apply_orbit_transform(Eigen::Vector3f(1, 1, 1), {Eigen::Vector3f::UnitX(), Eigen::Vector3f::UnitZ(), Eigen::Vector3f::UnitY()},
                          transform, projection, 0.0f, 0.5f, 3.0f);
    // In an orthographic view distance does not change the apparent size, so the radius becomes
    // the scale and the distance comes from the depth range instead.
    EXPECT_FLOAT_EQ(std::get<rr::OrthographicProjection>(projection.kind).scale, 3.0f);
    // Distance is the middle of the depth range, 6; rotation about X by -0.5 takes +Z to (0, sin 0.5, cos 0.5).
    EXPECT_LT((transform.translation - Eigen::Vector3f(1, 1 + 6 * std::sin(0.5f), 1 + 6 * std::cos(0.5f))).norm(), 1e-5f);
}

TEST(OrbitController, EasesToTheTargetsAndPlacesTheCamera) {
    CameraRig rig;
    const app::Entity camera = rig.spawn_camera(0.5f, 0.2f, 4.0f, Eigen::Vector3f(1, 0, 0));
    rig.frame();
    EXPECT_TRUE(rig.orbit(camera).initialized);
    // The yaw starts at 0.5, so the way to go is exactly 1 and what is left after one frame equals
    // the smoothing constant itself.
    rig.world.get_mut<OrbitCamera>(camera)->target_yaw = 1.5f;
    rig.frame();
    // One update keeps the smoothing constant's share of the way.
    EXPECT_NEAR(*rig.orbit(camera).yaw, 1.5f - orbit_controller::kOrbitSmoothing, 1e-5f);
    rig.frames(60);
    // An exact comparison: the easing has to end on the target, not just near it.
    EXPECT_EQ(*rig.orbit(camera).yaw, 1.5f);
    app::Transform expected;
    rr::Projection projection = CameraRig::perspective();
    apply_orbit_transform(Eigen::Vector3f(1, 0, 0), rig.orbit(camera).axis, expected, projection, 1.5f, 0.2f, 4.0f);
    EXPECT_LT((rig.world.get<app::Transform>(camera)->translation - expected.translation).norm(), 1e-5f);
}

// The sensitivity scales the share of the radius that one wheel unit takes away. At 0 the factor
// is 1 and the wheel leaves the radius at 10.
TEST(OrbitController, WheelZoomFollowsTheZoomSensitivity) {
    for (const float sensitivity : {1.0f, 0.5f, 0.0f}) {
        CameraRig rig;
        const app::Entity camera = rig.spawn_camera(0, 0, 10);
        rig.world.get_mut<OrbitCamera>(camera)->zoom_sensitivity = sensitivity;
        rig.cursor(400, 300);
        rig.frame();
        rig.scroll(1.0f);
        rig.frame();
        EXPECT_FLOAT_EQ(rig.orbit(camera).target_radius, 10.0f * (1.0f - orbit_controller::kZoomStep * sensitivity));
    }
}

/// A drag from `from` to `to` with `button`, then the button released.
void drag(CameraRig& rig, const rw::MouseButton& button, Eigen::Vector2d from, Eigen::Vector2d to) {
    // The press needs a frame of its own at the start point, so that the second frame sees a move
    // with the button already down. The button is still held on return; a caller that wants a
    // fresh drag has to release it first.
    rig.cursor(from.x(), from.y());
    rig.press(button);
    rig.frame();
    rig.cursor(to.x(), to.y());
    rig.frame();
}

TEST(PanOrbitDriver, LeftDragTurnsTheTargetYawByTheWindowShare) {
    struct Case {
        std::array<Eigen::Vector3f, 3> axes;
        float pitch;
        bool upside_down;
    };
    const std::array<Eigen::Vector3f, 3> y_up{Eigen::Vector3f::UnitX(), Eigen::Vector3f::UnitY(), Eigen::Vector3f::UnitZ()};
    // For Y-up axes the camera's up vector has a Y part of cos(pitch), and cos 2.5 is about -0.80,
    // which is upside down. For Z-up axes its Z part is -sin(pitch): about 0.96 at -90 degrees -
    // 0.3, upright, and about -0.96 at 90 degrees + 0.3, upside down.
    const std::array<Eigen::Vector3f, 3> z_up{Eigen::Vector3f::UnitX(), Eigen::Vector3f::UnitZ(), Eigen::Vector3f::UnitY()};
    // A Z-up camera looking level rests at pitch -90 degrees and is upright.
    for (const Case& c : {Case{y_up, 0.3f, false}, Case{y_up, 2.5f, true}, Case{z_up, -kPi / 2 - 0.3f, false},
                          Case{z_up, kPi / 2 + 0.3f, true}}) {
        CameraRig rig;
        const app::Entity camera = rig.spawn_camera(0.2f, c.pitch, 5);
        // The axes have to be in place before the two frames, because is_upside_down is worked out
        // from them.
        rig.world.get_mut<OrbitCamera>(camera)->axis = c.axes;
        rig.frames(2);
        ASSERT_EQ(rig.orbit(camera).is_upside_down, c.upside_down) << c.pitch;
        drag(rig, kLeft, {400, 300}, {500, 330});
        // The full window width stands for a whole turn and the full height for half a turn.
        // Upside down the yaw sign flips while the pitch sign stays.
        const float turn = 100.0f / kWidth * 2.0f * kPi;
        EXPECT_NEAR(rig.orbit(camera).target_yaw, c.upside_down ? 0.2f + turn : 0.2f - turn, 1e-5f);
        EXPECT_NEAR(rig.orbit(camera).target_pitch, c.pitch + 30.0f / kHeight * kPi, 1e-5f);
    }
}

/// The pixel that `point` shows at in a camera at `pose` (y down).
Eigen::Vector2f project(const app::Transform& pose, const rr::Projection& projection, const Eigen::Vector3f& point) {
    // The inverse of the pose takes the world point into camera space, the projection takes it to
    // clip space, and the division by w gives coordinates from -1 to 1. Y is flipped because
    // pixels count downwards. The point must not lie in the camera's own plane, where w is 0 for a
    // perspective view.
    const Eigen::Vector4f clip = projection.matrix() * app::GlobalTransform::from(pose).to_matrix().inverse() * point.homogeneous();
    const Eigen::Vector2f ndc = clip.head<2>() / clip.w();
    return Eigen::Vector2f((ndc.x() + 1.0f) * 0.5f * kWidth, (1.0f - ndc.y()) * 0.5f * kHeight);
}

TEST(PanOrbitDriver, RightDragKeepsThePointUnderTheCursor) {
    CameraRig rig;
    const app::Entity camera = rig.spawn_camera(0.4f, 0.3f, 6, Eigen::Vector3f(1, 0, 2));
    rig.frames(2);
    // Both components are copied, since the drag changes the camera and the comparison needs the
    // state before it.
    const rr::Projection projection = *rig.world.get<rr::Projection>(camera);
    const app::Transform before = *rig.world.get<app::Transform>(camera);
    // The point of the focus plane under (300, 200).
    const Eigen::Vector2f start(300, 200);
    const Eigen::Vector3f focus(1, 0, 2);
    const Eigen::Vector3f forward = before.rotation * Eigen::Vector3f(0, 0, -1);
    // The reverse of the pixel mapping in project.
    const Eigen::Vector2f ndc(start.x() / kWidth * 2 - 1, 1 - start.y() / kHeight * 2);
    const auto& p = std::get<rr::PerspectiveProjection>(projection.kind);
    const float t = std::tan(0.5f * p.fov);
    // At depth 1 the view is tan(fov / 2) high above its centre and that times the aspect ratio
    // wide, which gives the ray through the pixel in camera space.
    const Eigen::Vector3f ray = before.rotation * Eigen::Vector3f(ndc.x() * t * p.aspect_ratio, ndc.y() * t, -1);
    // Stretches the ray until its depth along the view direction equals that of the focus, so the
    // point lies on the plane through the focus that faces the camera.
    const Eigen::Vector3f point = before.translation + ray * ((focus - before.translation).dot(forward) / ray.dot(forward));
    // Tests the construction itself before the drag relies on it.
    ASSERT_LT((project(before, projection, point) - start).norm(), 1e-2f);

    drag(rig, kRight, {300, 200}, {370, 160});
    app::Transform after;
    rr::Projection target_projection = projection;
    // Builds the pose from the targets. The camera's own transform is still easing one frame after
    // the move and would miss the pixel.
    update_orbit_transform(rig.orbit(camera), after, target_projection);
    EXPECT_LT((project(after, projection, point) - Eigen::Vector2f(370, 160)).norm(), 0.5f);
    // The focus sphere shows while panning: three great circles of 32 chords.
    rig.cursor(380, 160);
    rig.app.update();
    EXPECT_EQ(rig.world.resource<rr::Gizmos>().lines().size(), 96u);
}

TEST(PanOrbitDriver, KeysMoveTheFocusPerFrameWhileRightIsHeld) {
    struct Case {
        NavigateMode mode;
        float yaw, pitch;
        bool shift;
        Eigen::Vector3f expected;  // the focus after ten frames of W
    };
    // The view direction at this yaw with its vertical part left out, of length 1.
    const float yaw = 0.5f;
    const Eigen::Vector3f horizontal(-std::sin(yaw), 0, -std::cos(yaw));
    // Ten frames cover 1 unit, so a frame moves 0.1, and Shift doubles it. Fly mode keeps full
    // speed along the ground however far the camera is pitched. At a pitch of 90 degrees it looks
    // straight down, no horizontal direction is left, and the focus has to stay where it is.
    for (const Case& c : {Case{NavigateMode::Orbit, 0, 0, false, {0, 0, -1}}, Case{NavigateMode::Orbit, 0, 0, true, {0, 0, -2}},
                          Case{NavigateMode::Fly, yaw, kPi / 3, false, horizontal},
                          Case{NavigateMode::Fly, 0, kPi / 2, false, {0, 0, 0}}}) {
        CameraRig rig;
        rig.world.resource_mut<NavigateSettings>()->mode = c.mode;
        const app::Entity camera = rig.spawn_camera(c.yaw, c.pitch, 5);
        rig.frames(2);
        rig.cursor(400, 300);
        rig.press(kRight);
        // Right is registered in a frame of its own, so all ten counted frames have both the
        // button and W down.
        rig.frame();
        rig.press(rw::Key::KeyW);
        if (c.shift) rig.press(rw::Key::ShiftLeft);
        rig.frames(10);
        const Eigen::Vector3f focus = rig.orbit(camera).target_focus;
        // Catches a division by zero length when the horizontal direction vanishes.
        EXPECT_TRUE(focus.allFinite());
        EXPECT_LT((focus - c.expected).norm(), 1e-4f) << focus.transpose();
    }
}

TEST(PanOrbitDriver, KeysPanInsteadWhileTheGuiHoldsTheKeyboard) {
    CameraRig rig;
    rw::GuiInputClaims claims;
    // Only the keyboard is claimed; the pointer stays free, so the drag still reaches the camera.
    claims.wants_keyboard = true;
    rig.world.insert_resource(claims);
    const app::Entity camera = rig.spawn_camera(0, 0, 5);
    rig.frames(2);
    rig.press(rw::Key::KeyW);
    drag(rig, kRight, {400, 300}, {440, 300});
    // No forward motion; the drag to the right moves the focus to the left.
    EXPECT_FLOAT_EQ(rig.orbit(camera).target_focus.z(), 0.0f);
    EXPECT_LT(rig.orbit(camera).target_focus.x(), 0.0f);
}

// In fly mode a turn swings the focus around the camera instead of the camera around the focus.
// The extra frames check that the position also holds while yaw, pitch and focus move on together.
TEST(PanOrbitDriver, FlyTurnKeepsTheCameraInPlace) {
    CameraRig rig;
    rig.world.resource_mut<NavigateSettings>()->mode = NavigateMode::Fly;
    const app::Entity camera = rig.spawn_camera(0.3f, 0.2f, 4, Eigen::Vector3f(1, 2, 3));
    rig.frames(2);
    const Eigen::Vector3f at = rig.world.get<app::Transform>(camera)->translation;
    drag(rig, kLeft, {400, 300}, {480, 260});
    rig.frames(3);
    EXPECT_LT((rig.world.get<app::Transform>(camera)->translation - at).norm(), 1e-4f);
    // Rules out that the camera stayed in place because the drag did nothing.
    EXPECT_NE(rig.orbit(camera).target_yaw, 0.3f);
}

// Ctrl counts when the button goes down: held then, it blocks the whole drag, but pressed later it
// does not stop a drag under way.
TEST(PanOrbitDriver, CtrlBlocksANewDragButNotOneInProgress) {
    CameraRig rig;
    const app::Entity camera = rig.spawn_camera(0, 0, 5);
    rig.frames(2);
    rig.press(rw::Key::ControlLeft);
    drag(rig, kLeft, {400, 300}, {500, 300});
    EXPECT_EQ(rig.orbit(camera).target_yaw, 0.0f);
    rig.release(kLeft);
    rig.release(rw::Key::ControlLeft);
    // Lets the driver see button and key up before the next press.
    rig.frame();
    drag(rig, kLeft, {400, 300}, {500, 300});
    const float after_first = rig.orbit(camera).target_yaw;
    EXPECT_LT(after_first, 0.0f);
    rig.press(rw::Key::ControlLeft);
    rig.cursor(600, 300);
    rig.frame();
    EXPECT_LT(rig.orbit(camera).target_yaw, after_first);
}

// Losing the cursor clears the last position, so coming back at 500 causes no jump from 450. The
// left button is held throughout, yet the move from 500 to 600 has no effect either: a new press
// is needed.
TEST(PanOrbitDriver, ADragLeavingTheWindowEndsAndDoesNotResume) {
    CameraRig rig;
    const app::Entity camera = rig.spawn_camera(0, 0, 5);
    rig.frames(2);
    drag(rig, kLeft, {400, 300}, {450, 300});
    const float yaw = rig.orbit(camera).target_yaw;
    rig.no_cursor();
    rig.frame();
    EXPECT_FALSE(rig.world.resource<CameraMouseState>().last_cursor_pos.has_value());
    rig.cursor(500, 300);
    rig.frame();
    rig.cursor(600, 300);
    rig.frame();
    EXPECT_EQ(rig.orbit(camera).target_yaw, yaw);
}

// Orbiting wins when both buttons are down, so the focus must not move at all.
TEST(PanOrbitDriver, LeftAndRightTogetherOrbit) {
    CameraRig rig;
    const app::Entity camera = rig.spawn_camera(0, 0, 5);
    rig.frames(2);
    rig.press(kRight);
    drag(rig, kLeft, {400, 300}, {500, 300});
    EXPECT_LT(rig.orbit(camera).target_yaw, 0.0f);
    EXPECT_EQ(rig.orbit(camera).target_focus, Eigen::Vector3f::Zero());
}

TEST(PanOrbitDriver, ASecondWindowSkipsDragsWithOneWarning) {
    vorrik_log::testing::LogCapture capture("render_toolkit::driver::pan_orbit");
    CameraRig rig;
    rig.world.spawn(rw::WindowState{.physical_width = 320, .physical_height = 200});
    const app::Entity camera = rig.spawn_camera(0, 0, 5);
    rig.frames(2);
    // Three separate drags, each with a new press, show that the warning is given once and not
    // once per drag.
    for (int i = 0; i < 3; ++i) {
        drag(rig, kLeft, {400, 300}, {500, 300});
        rig.release(kLeft);
        rig.frame();
    }
    EXPECT_EQ(rig.orbit(camera).target_yaw, 0.0f);
    // The message can only be checked when the capture took hold; the yaw check above holds either
    // way.
    if (capture.installed()) {
        EXPECT_EQ(capture.messages(), std::vector<std::string>{"Only support one window now"});
    }
}

// The speed is copied to a camera only when there is exactly one orbit camera. Until then
// pending_apply keeps the request alive, so removing the second camera is enough for the next
// frame to deliver it.
TEST(PanOrbitDriver, SpeedsReachTheOnlyOrbitCamera) {
    CameraRig rig;
    rig.world.resource_mut<NavigateSettings>()->orbit_speed = 2.5f;
    const app::Entity a = rig.spawn_camera(0, 0, 5);
    const app::Entity b = rig.spawn_camera(0, 0, 5);
    rig.frame();
    // Two orbit cameras: the settings wait.
    EXPECT_TRUE(rig.world.resource<NavigateSettings>().pending_apply);
    rig.world.despawn(b);
    rig.frame();
    EXPECT_FALSE(rig.world.resource<NavigateSettings>().pending_apply);
    EXPECT_EQ(rig.orbit(a).orbit_sensitivity, 2.5f);
}

}  // namespace
}  // namespace render_toolkit::driver::pan_orbit
