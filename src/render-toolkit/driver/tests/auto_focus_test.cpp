/*
 * Checks that pressing F points the orbit camera at the selected entities, framing their box when
 * they have meshes and their positions when they do not. The tests run frames on a CameraRig and
 * compare the camera's targets, which are set at once, and not the eased values, which lag behind.
 * They also cover a held key, an empty selection, a keyboard claimed by the GUI and the command
 * applied directly.
 */
#include <test_support/render_toolkit/camera_rig.hpp>

#include <render_toolkit/driver/auto_focus.hpp>
#include <render_toolkit/scene_selection/selection_records.hpp>

#include <render_platform/render/mesh.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <variant>

#include <vector>

namespace render_toolkit::driver::auto_focus {
namespace {

using namespace driver::testing;
using pan_orbit::OrbitCamera;
using scene_selection::ScenePickSelection;

struct Selected {
    Eigen::Vector3f at;
    bool selected = true;
};

TEST(AutoFocus, FKeyFocusesOnTheMiddleOfTheSelection) {
    struct Case {
        std::vector<Selected> entities;
        Eigen::Vector3f focus;
        float radius;
    };
    // The focus is the mean of the positions and the radius twice the largest distance from it,
    // with 1 as the least. The last case tells the mean from the middle of the box: the mean is
    // (0, 1, 3), the farthest point (0, 0, 9) is (0, -1, 6) away, and so the radius is 2 *
    // sqrt(37).
    for (const Case& c : {Case{{{{1, 2, 3}}}, {1, 2, 3}, 1.0f}, Case{{{{0, 0, 0}}, {{4, 0, 0}}}, {2, 0, 0}, 4.0f},
                          Case{{{{0, 0, 0}}, {{4, 0, 0}}, {{40, 0, 0}, false}}, {2, 0, 0}, 4.0f},
                          Case{{{{0, 0, 0}}, {{0, 3, 0}}, {{0, 0, 9}}}, {0, 1, 3}, 2.0f * std::sqrt(37.0f)}}) {
        CameraRig rig;
        const app::Entity camera = rig.spawn_camera(0, 0, 5);
        for (const Selected& s : c.entities) rig.world.spawn(app::Transform::from_translation(s.at), ScenePickSelection{s.selected});
        rig.frame();
        rig.press(rw::Key::KeyF);
        rig.frame();
        EXPECT_LT((rig.orbit(camera).target_focus - c.focus).norm(), 1e-5f);
        EXPECT_NEAR(rig.orbit(camera).target_radius, c.radius, 1e-5f);
    }
}

TEST(AutoFocus, HeldKeyFocusesOnceAndNothingSelectedDoesNothing) {
    CameraRig rig;
    const app::Entity camera = rig.spawn_camera(0, 0, 5);
    const app::Entity body = rig.world.spawn(app::Transform::from_xyz(1, 0, 0), ScenePickSelection{true});
    rig.frame();
    rig.press(rw::Key::KeyF);
    rig.frame();
    EXPECT_EQ(rig.orbit(camera).target_focus, Eigen::Vector3f(1, 0, 0));
    // A value that no selection here would give, so a second focusing by the held key would show.
    rig.world.get_mut<OrbitCamera>(camera)->target_focus = Eigen::Vector3f(7, 7, 7);
    rig.frames(3);
    EXPECT_EQ(rig.orbit(camera).target_focus, Eigen::Vector3f(7, 7, 7));
    rig.release(rw::Key::KeyF);
    // The key was released first, so the next press is a new one and only the empty selection can
    // hold the focus back.
    rig.world.get_mut<ScenePickSelection>(body)->in_selection = false;
    rig.frame();
    rig.press(rw::Key::KeyF);
    rig.frame();
    EXPECT_EQ(rig.orbit(camera).target_focus, Eigen::Vector3f(7, 7, 7));
}

TEST(AutoFocus, NothingWhileTheGuiHoldsTheKeyboard) {
    CameraRig rig;
    rw::GuiInputClaims claims;
    // The body below is selected and would give a focus of (1, 0, 0), so a focus still at zero
    // shows that the claim was respected.
    claims.wants_keyboard = true;
    rig.world.insert_resource(claims);
    const app::Entity camera = rig.spawn_camera(0, 0, 5);
    rig.world.spawn(app::Transform::from_xyz(1, 0, 0), ScenePickSelection{true});
    rig.frame();
    rig.press(rw::Key::KeyF);
    rig.frame();
    EXPECT_EQ(rig.orbit(camera).target_focus, Eigen::Vector3f::Zero());
}

// Selected meshes are framed by their box, as the start view frames a scene:
// a far cube and a long slab, unequal, give a box off both their centres.
TEST(AutoFocus, FKeyFramesTheSelectedMeshesBox) {
    CameraRig rig;
    const app::Entity camera = rig.spawn_camera(0, 0, 5);
    auto& meshes = rig.world.init_resource<app::Assets<rr::Mesh>>();
    const auto slab = meshes.add(rr::Mesh::cuboid(2.0f, 1.0f, 0.5f));
    const auto cube = meshes.add(rr::Mesh::cuboid(0.2f, 0.2f, 0.2f));
    rig.world.spawn(app::Transform::from_xyz(1, 2, 3), rr::Mesh3d{slab}, ScenePickSelection{true});
    rig.world.spawn(app::Transform::from_xyz(4, 2, 3), rr::Mesh3d{cube}, ScenePickSelection{true});
    // Not selected: if it counted, the box would stretch to x = 40.
    rig.world.spawn(app::Transform::from_xyz(40, 0, 0), rr::Mesh3d{cube}, ScenePickSelection{false});
    rig.frame();
    rig.press(rw::Key::KeyF);
    rig.frame();
    // The box runs from (0, 1.5, 2.75) to (4.1, 2.5, 3.25).
    EXPECT_LT((rig.orbit(camera).target_focus - Eigen::Vector3f(2.05f, 2.0f, 3.0f)).norm(), 1e-5f);
    const float fov = std::get<rr::PerspectiveProjection>(CameraRig::perspective().kind).fov;
    // The root is half the box's diagonal, from half sizes of 2.05, 0.5 and 0.25, about 2.125;
    // dividing by the tangent of half the field of view gives the distance that frames it.
    EXPECT_NEAR(rig.orbit(camera).target_radius, std::sqrt(2.05f * 2.05f + 0.25f + 0.0625f) / std::tan(0.5f * fov), 1e-4f);
}

TEST(AutoFocus, TheCommandSetsFocusAndRadiusWithoutTheFloor) {
    CameraRig rig;
    const app::Entity camera = rig.spawn_camera(0, 0, 5);
    CameraAutoFocus{Eigen::Vector3f(3, 2, 1), 0.0f}.apply(rig.world);
    EXPECT_EQ(rig.orbit(camera).target_focus, Eigen::Vector3f(3, 2, 1));
    // The command stores a radius of 0 as given; the least radius of 1 belongs to the key's
    // handling of bare positions.
    EXPECT_EQ(rig.orbit(camera).target_radius, 0.0f);
    // A world without a camera: there is nothing to compare, and the test passes if the call
    // returns.
    app::World empty;
    CameraAutoFocus{}.apply(empty);
}

}  // namespace
}  // namespace render_toolkit::driver::auto_focus
