// Dragging a link with Ctrl and the left mouse button: the pick under the
// pointer, the target on the drag plane, the spring's pull, the markers
// and the release.

#include <zirivirid/physdrag/physdrag.hpp>

#include <rararerud/loader.hpp>
#include <rararerud/plugins/pickdrag.hpp>
#include <rararerud_broadphase/impls/model.hpp>
#include <rararerud_core/data/kinematics.hpp>
#include <render_platform/app/app.hpp>
#include <render_platform/app/default_plugins.hpp>
#include <render_platform/window/keys.hpp>
#include <test_support/spring_response.hpp>
#include <test_support/weightless_box_scene.hpp>
#include <vorrik_log/testing/log_capture.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string_view>

namespace zirivirid::physdrag {
namespace {

namespace rp = render_platform::app;
namespace rr = render_platform::render;
namespace rw = render_platform::window;
using rararerud::plugins::pickdrag::PickDrager;
using rararerud_core::data::kinematics::GlobalTransforms;
using Sim = rararerud::rararerud::RarareRud;

// A free 0.2 m box at the origin, weightless, above a floor at z = -1.
constexpr std::string_view kBox = test_support::kWeightlessBoxScene;

// With 96 below this makes (64, 48) the centre pixel, whose ray runs straight along +y from kEye.
// The pixel positions used in the tests are chosen for this size, and on_plane takes its aspect
// ratio of 4:3 from the same two constants.
constexpr int kWidth = 128;
constexpr int kHeight = 96;
// Taken as the vertical angle by on_plane. The fixture never sets it on the projection, so the
// expected points match only while a default Projection opens by the same angle.
constexpr float kFov = std::numbers::pi_v<float> / 4;
// Serves only to turn step counts into seconds, 100 steps being 0.2 s. It is not handed to the
// simulation, so it has to agree with the step length that the scene loads with.
constexpr float kDt = 0.002f;
const rw::MouseButton kLeft = rw::MouseButton::of(rw::MouseButton::Kind::Left);
const rw::KeyCode kCtrl = rw::KeyCode::named(rw::Key::ControlLeft);
/// The camera 3 m in front of the box (at -y), looking along +y with z up.
const Eigen::Vector3f kEye(0, -3, 0);

rp::Transform camera_pose(const Eigen::Vector3f& eye) {
    rp::Transform pose = rp::Transform::from_translation(eye);
    // A quarter turn about x takes the local -z axis to world +y and the local +y axis to world
    // +z, which is how a camera that looks down its own -z comes to face the box upright.
    pose.rotation = Eigen::Quaternionf(Eigen::AngleAxisf(std::numbers::pi_v<float> / 2, Eigen::Vector3f::UnitX()));
    return pose;
}

/// Where the ray through `pixel` of the camera at kEye meets the plane y = `plane_y`.
Eigen::Vector3f on_plane(float px, float py, float plane_y) {
    const float tangent = std::tan(kFov / 2);
    const float x = (2.0f * px / kWidth - 1.0f) * tangent * kWidth / kHeight;
    const float z = (1.0f - 2.0f * py / kHeight) * tangent;
    // The ray direction has a y component of exactly 1, so the distance along y scales it
    // directly. Pixel (84, 48) on y = -0.1: x = 0.3125 * 0.4142 * 4 / 3 = 0.1726, depth 2.9, so
    // the point lies about 0.5 m to the right of the centre.
    const float depth = plane_y - kEye.y();
    return kEye + depth * Eigen::Vector3f(x, 1.0f, z);
}

/// The box simulated in one world, a 128 x 96 primary window and the
/// system camera in front of the box; the editor plays.
class PhysDrag : public ::testing::Test {
protected:
    // The order matters: the simulation exists and has stepped once before the plugin is added,
    // and window and camera are spawned before finish(). The closing update runs one frame with no
    // button or key down, so a test starts from an idle state.
    PhysDrag() {
        app.add_plugins(rp::DefaultPlugins());
        app.init_resource<rr::Gizmos>();
        app.init_resource<tarquen_editor::Editor>();
        app.init_resource<rw::MouseInput>();
        app.init_resource<rw::KeyboardInput>();
        rararerud_core::model::Model model = rararerud::loader::load_mjcf_str(kBox);
        // Has to be set while the model is still a local value, since set_model takes it by move a
        // few lines further down.
        model.components_mut().get_mut<rararerud_broadphase::impls::model::BroadPhaseModel>().report_flags.workspace = true;
        Sim sim;
        sim.set_model(std::move(model));
        sim.alloc_instance();
        app.insert_resource(std::move(sim));
        step(1);  // the pick's ray cast needs a broad phase
        app.add_plugins(PhysDragPlugin());
        rw::WindowState window;
        window.physical_width = kWidth;
        window.physical_height = kHeight;
        // The local WindowState hides the member of the same name, hence the explicit this.
        this->window = app.world().spawn(window, rw::PrimaryWindowMarker{});
        rr::Projection projection;
        // Gives the projection the window's size; on_plane computes its expected points for the
        // same 128 to 96 ratio.
        projection.update(kWidth, kHeight);
        camera = app.world().spawn(rr::Camera{}, projection, camera_pose(kEye), rp::GlobalTransform::from(camera_pose(kEye)),
                                   render_toolkit::spawn::camera::SystemCamera{});
        app.finish();
        app.update();
    }

    /// One frame with the pointer at (x, y), or outside the window.
    void frame(std::optional<std::array<double, 2>> pointer) {
        app.world().get_mut<rw::WindowState>(window)->physical_cursor = pointer;
        // Emptied before the update, so the lines a test reads after frame() were drawn in that
        // one frame.
        app.world().resource_mut<rr::Gizmos>()->clear();
        app.update();
        // Cleared after the update, so a press or release made before frame() counts as new in
        // exactly one update. Without this the next frame would take the same press for another
        // one.
        app.world().resource_mut<rw::MouseInput>()->clear_just();
        app.world().resource_mut<rw::KeyboardInput>()->clear_just();
    }
    void frame(double x, double y) { frame(std::array<double, 2>{x, y}); }

    void press_ctrl() { app.world().resource_mut<rw::KeyboardInput>()->press(kCtrl); }
    void release_ctrl() { app.world().resource_mut<rw::KeyboardInput>()->release(kCtrl); }
    void press_left() { app.world().resource_mut<rw::MouseInput>()->press(kLeft); }
    void release_left() { app.world().resource_mut<rw::MouseInput>()->release(kLeft); }

    /// Ctrl held and the left button pressed over the box's front face.
    void grab() {
        press_ctrl();
        press_left();
        frame(kWidth / 2.0, kHeight / 2.0);
    }

    // Advances the simulation alone, without an app update: the plugin does not run in between,
    // and the spring keeps pulling towards the target that the last frame() wrote. Change
    // detection is bypassed so that the test's own access does not mark the simulation as changed.
    void step(int steps) {
        Sim& sim = app.world().resource_mut<Sim>().bypass_change_detection();
        for (int i = 0; i < steps; ++i) sim.step();
    }

    // The constructor allocates a single instance, so index 0 is the only world there is.
    rararerud_core::data::InstanceState& state() {
        return app.world().resource_mut<Sim>().bypass_change_detection().instances.items.at(0).state;
    }
    // Null as long as the world holds no pick data. Once a pick was made the data stays after the
    // release and only its link is emptied, so callers check both the pointer and the link.
    const PickDrager* picked() { return state().components.find<PickDrager>(); }
    const DesktopDragState& drag() { return app.world().resource<DesktopDragState>(); }
    const PhysDragger& dragger() { return app.world().resource<PhysDragger>(); }
    const rr::Gizmos& gizmos() { return app.world().resource<rr::Gizmos>(); }

    /// The picked anchor in world coordinates.
    Eigen::Vector3f anchor() {
        // Needs a live pick: both the pointer and the link are dereferenced unchecked, so call
        // this only between grab() and the release.
        const PickDrager& drag = *picked();
        const auto& frame = state().components.get<GlobalTransforms>().transforms.at(*drag.link);
        // The transposed rotation is what carries link coordinates to world coordinates here;
        // using the stored matrix directly would turn the anchor the wrong way as soon as the box
        // rotates.
        return frame.rotation.transpose() * drag.local_anchor + frame.translation;
    }
    Eigen::Vector3f box_velocity() {
        // The free box comes first in the velocity vector, and its first three entries are read as
        // the linear part.
        const auto& vel = state().components.get<rararerud_core::data::kinematics::DofKinematics>().vel;
        return {vel[0], vel[1], vel[2]};
    }

    rp::App app;
    rp::Entity window;
    rp::Entity camera;
};

TEST_F(PhysDrag, APressPicksTheFaceUnderThePointerAndTheTargetFollowsThePointerOnThePlaneOfThePress) {
    grab();
    ASSERT_TRUE(drag().dragging);
    // The centre ray meets the 0.2 m box at half its width in front of the origin, which gives y =
    // -0.1 and sets the plane used for the rest of the test.
    EXPECT_TRUE(drag().grab_point.isApprox(Eigen::Vector3f(0, -0.1f, 0), 1e-4f)) << drag().grab_point.transpose();
    ASSERT_NE(picked(), nullptr);
    EXPECT_TRUE(picked()->link.has_value());

    // 20 pixels right, then 20 up: the plane y = -0.1 facing the camera.
    const struct {
        double x, y;
    } pointers[] = {{84, 48}, {84, 28}};
    for (const auto& pointer : pointers) {
        frame(pointer.x, pointer.y);
        const Eigen::Vector3f expected = on_plane(static_cast<float>(pointer.x), static_cast<float>(pointer.y), -0.1f);
        ASSERT_TRUE(dragger().target.has_value());
        EXPECT_TRUE(dragger().target->isApprox(expected, 1e-4f)) << dragger().target->transpose() << " / " << expected.transpose();
        // The same point has to reach the pick data in the simulated world, where the spring reads
        // it, and not just the plugin's own resource.
        EXPECT_TRUE(picked()->target.isApprox(expected, 1e-4f));
    }

    // A camera moved during the drag moves neither the plane nor the rays.
    const rp::Transform moved = camera_pose(Eigen::Vector3f(1, -5, 2));
    // Local and global pose are replaced together, so the new view is in place whichever of the
    // two is read. The expected point below is still computed from kEye, the eye at the time of
    // the press.
    app.world().insert(camera, moved, rp::GlobalTransform::from(moved));
    frame(84, 48);
    EXPECT_TRUE(dragger().target->isApprox(on_plane(84, 48, -0.1f), 1e-4f)) << dragger().target->transpose();

    // Outside the window the target stays where it was.
    frame(std::nullopt);
    EXPECT_TRUE(dragger().target->isApprox(on_plane(84, 48, -0.1f), 1e-4f));
}

TEST_F(PhysDrag, TheAnchorApproachesTheTargetAsTheDragSpringSays) {
    grab();
    const Eigen::Vector3f start = anchor();
    frame(84, 48);
    const Eigen::Vector3f target = *dragger().target;
    const float e0 = (target - start).norm();
    // With the pointer 20 pixels off centre the distance is about 0.5 m. The check keeps the
    // tolerance below, 3 % of it, meaningful.
    ASSERT_GT(e0, 0.3f);
    // e'' = -k e - d e' along the line to the target, from rest.
    for (const int steps : {25, 25, 50}) {
        // The frames in between repeat the same pointer position, so they must neither pick a new
        // anchor nor move the target; the 100 steps then act as one uninterrupted pull.
        step(steps);
        frame(84, 48);
    }
    const double t = 100 * kDt;
    const double expected = test_support::overdamped_spring_error(rararerud::plugins::pickdrag::kStiffness,
                                                                  rararerud::plugins::pickdrag::kDamping, e0, t);
    const Eigen::Vector3f error = anchor() - target;
    EXPECT_NEAR(error.norm(), expected, 0.03 * e0) << error.transpose();
    // The length of the error says nothing about direction, so this also demands that the anchor
    // has covered more than half of the way along the line from start to target.
    EXPECT_GT((target - start).normalized().dot(anchor() - start), 0.5f * e0) << "towards the target";
}

TEST_F(PhysDrag, TheGrabPointIsGreenTheTargetRedAndARedLineJoinsThem) {
    grab();
    frame(84, 48);
    // No simulation step runs between the frame and this read, so it yields the very point the
    // lines were drawn around.
    const Eigen::Vector3f grab = anchor();
    const Eigen::Vector3f target = *dragger().target;
    const Eigen::Vector4f green(0, 1, 0, 1), red(1, 0, 0, 1);
    int green_lines = 0, red_lines = 0, joining = 0;
    for (const rr::GizmoPrimitive& line : gizmos().lines()) {
        if (line.color == green) {
            ++green_lines;
            EXPECT_NEAR((line.start - grab).norm(), 0.02f, 1e-4f);
        } else if (line.color == red) {
            ++red_lines;
            // Tested before the radius, because the joining line starts at the grab point, about
            // 0.5 m from the target, and would fail the 0.015 m check. The other 96 of the 97 red
            // lines are the target's circles.
            if (line.start.isApprox(grab, 1e-5f) && line.end.isApprox(target, 1e-5f)) {
                ++joining;
            } else {
                EXPECT_NEAR((line.start - target).norm(), 0.015f, 1e-4f);
            }
        }
    }
    EXPECT_EQ(green_lines, 96) << "three circles of 32 segments";
    EXPECT_EQ(red_lines, 97);
    EXPECT_EQ(joining, 1);
}

TEST_F(PhysDrag, ReleasingTheButtonOrCtrlInsideTheWindowEndsTheDragAndLetsGo) {
    enum class Release { Button, Ctrl, ButtonOutsideThenCtrl };
    for (const Release release : {Release::Button, Release::Ctrl, Release::ButtonOutsideThenCtrl}) {
        SCOPED_TRACE(static_cast<int>(release));
        // Puts the box back at rest at the origin, so each round pulls it from the same state. The
        // step that follows gives the next pick a fresh broad phase.
        app.world().resource_mut<Sim>().bypass_change_detection().reset_data();
        step(1);
        grab();
        frame(84, 48);
        step(25);
        ASSERT_TRUE(drag().dragging);
        if (release == Release::ButtonOutsideThenCtrl) {
            release_left();
            frame(std::nullopt);
            EXPECT_TRUE(drag().dragging) << "a release outside the window is not seen";
            release_ctrl();
        } else if (release == Release::Button) {
            release_left();
        } else {
            release_ctrl();
        }
        // The pointer is back inside the window, where a release takes effect. In the third round
        // the button's release has already passed unseen, so it is the missing Ctrl that ends the
        // drag.
        frame(84, 48);
        EXPECT_FALSE(drag().dragging);
        EXPECT_FALSE(dragger().target.has_value());
        EXPECT_FALSE(picked()->link.has_value());
        EXPECT_EQ(picked()->target, Eigen::Vector3f::Zero());
        EXPECT_TRUE(gizmos().lines().empty());
        // Nothing pulls the weightless box any more: its speed stays.
        const float speed = box_velocity().norm();
        // Guards the next check: a box that had hardly moved would keep its speed whether or not
        // the spring had let go.
        ASSERT_GT(speed, 0.5f);
        step(25);
        EXPECT_NEAR(box_velocity().norm(), speed, 1e-3f * speed);
        // After the first two rounds one of the two inputs is still held. Both are let go and one
        // frame is run, so the next grab() begins with a new press.
        release_left();
        release_ctrl();
        frame(84, 48);
    }
}

TEST_F(PhysDrag, NothingIsPickedWithoutCtrlOffTheBoxOrWhileTheEditorDoesNotPlay) {
    struct Case {
        const char* name;
        bool ctrl;
        double x, y;
        std::optional<tarquen_editor::PlayState> editor;
        bool paused;
        bool picks;
    };
    // Pixel (2, 2) looks up and to the left: 3 m ahead, at the box's distance, its ray is about
    // 1.6 m to the side and 1.2 m up, so it meets neither the box nor the floor below.
    const Case cases[] = {
        {"ctrl on the box", true, 64, 48, tarquen_editor::PlayState::Playing, false, true},
        {"paused", true, 64, 48, tarquen_editor::PlayState::Playing, true, true},
        {"no ctrl", false, 64, 48, tarquen_editor::PlayState::Playing, false, false},
        {"empty space", true, 2, 2, tarquen_editor::PlayState::Playing, false, false},
        {"stopped", true, 64, 48, tarquen_editor::PlayState::Editor, false, false},
        {"no editor", true, 64, 48, std::nullopt, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.editor) {
            tarquen_editor::Editor editor;
            editor.play_state = *c.editor;
            editor.paused = c.paused;
            app.insert_resource(editor);
        } else {
            app.world().remove_resource<tarquen_editor::Editor>();
        }
        if (c.ctrl) press_ctrl();
        press_left();
        frame(c.x, c.y);
        EXPECT_EQ(drag().dragging, c.picks);
        // The first case leaves pick data in the world, so in later cases "not picked" shows as an
        // empty link rather than a null pointer.
        EXPECT_EQ(picked() != nullptr && picked()->link.has_value(), c.picks);
        release_left();
        release_ctrl();
        // The default editor plays, so the closing frame handles the release in the normal way and
        // no case passes its editor state or a running drag on to the next.
        app.insert_resource(tarquen_editor::Editor{});
        frame(c.x, c.y);
        ASSERT_FALSE(drag().dragging);
    }
}

TEST_F(PhysDrag, AWorldWithoutPickDragDataIsLeftAloneAndOneWithoutLinkPosesEndsTheDrag) {
    // A drag under way whose world never picked: the target is kept, written nowhere.
    app.world().resource_mut<DesktopDragState>()->dragging = true;
    // Ctrl alone keeps the forced drag going; the left button is never pressed in this part.
    press_ctrl();
    frame(70, 48);
    ASSERT_TRUE(dragger().target.has_value());
    EXPECT_EQ(picked(), nullptr);
    EXPECT_TRUE(gizmos().lines().empty());

    // Ends the forced drag first, so that grab() starts a real one with a pick in the world.
    release_ctrl();
    frame(70, 48);
    grab();
    ASSERT_TRUE(drag().dragging);
    // Taken away in the middle of a drag: the next frame can no longer place the anchor and must
    // end the drag without the button or Ctrl being released.
    state().components.remove<GlobalTransforms>();
    vorrik_log::testing::LogCapture log(kLogTarget);
    frame(84, 48);
    EXPECT_FALSE(drag().dragging);
    EXPECT_FALSE(dragger().target.has_value());
    EXPECT_FALSE(picked()->link.has_value());
    // The message can be compared only if the capture took hold; the checks on the drag state
    // above count either way.
    if (log.installed()) {
        EXPECT_EQ(log.messages(), std::vector<std::string>{"Data not found: \"rararerud_core::data::kinematics::GlobalTransforms\""});
    }
}

}  // namespace
}  // namespace zirivirid::physdrag
