/*
 * Runs sync_window_camera_outputs and sync_camera_input by hand on a small world and checks which
 * viewport owns a window camera, where that camera draws and what the orbit controller's record
 * then holds. The ViewportSync fixture spawns one window and one window camera; tests add
 * viewports whose frames name that window, call sync() and read the components back.
 * CameraInputSync reuses the fixture with a second camera and a table of pointer situations. No
 * frame loop runs here, so a change to a component has an effect only once sync() is called again.
 */
#include <zirivirid/visual/camera/camera.hpp>
#include <zirivirid/visual/camera/viewport.hpp>

#include <tarquen_editor/view/components.hpp>
#include <tarquen_editor/viewport.hpp>

#include <render_platform/app/app.hpp>
#include <render_platform/render/camera.hpp>
#include <render_platform/window/window_input.hpp>
#include <render_toolkit/driver/orbit_controller.hpp>
#include <render_toolkit/spawn/camera.hpp>
#include <vorrik_log/testing/log_capture.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

namespace zirivirid::visual::camera::viewport {
namespace {

namespace rp = render_platform::app;
namespace rr = render_platform::render;
namespace ev = tarquen_editor::viewport;
using render_toolkit::driver::orbit_controller::ActiveCameraData;
using render_toolkit::spawn::camera::Resolution;
using render_toolkit::spawn::camera::WindowCamera;
using Pixels = Eigen::Matrix<std::uint32_t, 2, 1>;

// googletest builds a new fixture for each test, so entities and ownership never carry over from
// one test to the next.
class ViewportSync : public ::testing::Test {
protected:
    void SetUp() override {
        // With no override and a base scale of 1, logical and physical pixels are the same, so
        // frame numbers can be compared with physical ones directly.
        window = world().spawn(ev::WindowResolution{1920, 1080, std::nullopt, 1.0f});
        // The empty first member is the owning viewport. The 1920 x 1080 resolution is what gives
        // the camera its 16:9 aspect in the fitting checks.
        camera = world().spawn(rr::Camera{}, WindowCamera{std::nullopt, Resolution{1920, 1080}}, CameraEnabled{});
    }
    rp::World& world() { return app.world(); }
    /// A shown viewport with a 400 x 300 frame at (100, 50) that keeps the aspect ratio.
    rp::Entity viewport(rp::Entity bound) {
        // LogicalRect holds two corners, not a corner and a size: 500 - 100 = 400 wide and 350 -
        // 50 = 300 high.
        return world().spawn(ev::ViewportState{}, tarquen_editor::view::ViewActive{},
                             ev::ViewportCameraBinding{ev::Direct{bound}},
                             ev::ViewportFrame{window, ev::LogicalRect{100, 50, 500, 350}, true});
    }
    void sync() {
        sync_window_camera_outputs(world());
        // Applies whatever is still queued on the world, so that the checks after sync() read the
        // settled components.
        world().flush();
    }
    // Looks the component up on each call instead of keeping a reference, which a later spawn or
    // insert could leave dangling. The camera entity must be alive.
    const rr::Camera& output() { return *world().get<rr::Camera>(camera); }
    std::optional<rp::Entity> owner() { return world().get<WindowCamera>(camera)->viewport; }

    rp::App app;
    rp::Entity window;
    rp::Entity camera;
};

TEST_F(ViewportSync, TheFirstViewportOwnsTheCameraAndALaterOneIsUnboundWithAWarning) {
    // Has to exist before sync() runs, or the warning would go by uncaptured.
    vorrik_log::testing::LogCapture log("zirivirid::visual::camera::viewport");
    const rp::Entity first = viewport(camera);
    const rp::Entity second = viewport(camera);
    sync();
    EXPECT_EQ(owner(), first);
    // The losing viewport's binding is itself rewritten to Unbound. It does not wait in line for
    // the camera.
    EXPECT_TRUE(std::holds_alternative<ev::Unbound>(world().get<ev::ViewportCameraBinding>(second)->binding));
    // Comparing the whole list also proves that the warning came once and that nothing else was
    // logged under this name.
    EXPECT_EQ(log.messages(), std::vector<std::string>{fmt::format("Viewport {} cannot bind exclusive Camera {}; it is owned by Viewport {}",
                                                                   rp::debug_string(second), rp::debug_string(camera),
                                                                   rp::debug_string(first))});
    // 400 x 300 fitted to 16:9 is 400 x 225, 37 pixels down.
    ASSERT_TRUE(output().viewport.has_value());
    // The height left over is 300 - 225 = 75, and half of it, 37.5, is cut to 37, so y is 87. The
    // width is filled, so x stays at 100.
    EXPECT_EQ(output().viewport->physical_position, Pixels(100, 50 + 37));
    EXPECT_EQ(output().viewport->physical_size, Pixels(400, 225));
    EXPECT_TRUE(output().is_active);
    EXPECT_TRUE(std::holds_alternative<rr::WindowTarget>(output().target));

    // Closing the owner releases the camera; the other viewport may bind it then.
    world().despawn(first);
    sync();
    // The second viewport does not inherit the camera, because its binding was reset when it lost.
    // Only the new binding inserted below makes it the owner.
    EXPECT_EQ(owner(), std::nullopt);
    EXPECT_FALSE(output().is_active);
    EXPECT_FALSE(output().viewport.has_value());
    world().insert(second, ev::ViewportCameraBinding{ev::Direct{camera}});
    sync();
    EXPECT_EQ(owner(), second);
    EXPECT_TRUE(output().is_active);
}

TEST_F(ViewportSync, AHiddenOwnerKeepsTheCameraInactiveAndAFixedResolutionSetsTheAspect) {
    world().get_mut<WindowCamera>(camera)->fixed_resolution = Resolution{640, 480};
    const rp::Entity shown = viewport(camera);
    sync();
    EXPECT_EQ(output().viewport->physical_size, Pixels(400, 300)) << "4:3 fits 400 x 300 as it is";
    world().remove<tarquen_editor::view::ViewActive>(shown);
    sync();
    // Hiding changes activity but not ownership, so showing the viewport again needs no new
    // binding.
    EXPECT_EQ(owner(), shown);
    EXPECT_FALSE(output().is_active);
    world().insert(shown, tarquen_editor::view::ViewActive{});
    sync();
    EXPECT_TRUE(output().is_active);
    // Switched off by the user: inactive, still owned and placed.
    world().get_mut<CameraEnabled>(camera)->value = false;
    sync();
    EXPECT_FALSE(output().is_active);
    EXPECT_EQ(owner(), shown);
    EXPECT_TRUE(output().viewport.has_value());
    // Unbinding releases it.
    world().insert(shown, ev::ViewportCameraBinding{ev::Unbound{}});
    sync();
    EXPECT_EQ(owner(), std::nullopt);
}

TEST_F(ViewportSync, AnUnownedWindowCameraDrawsNothingIntoTheWindow) {
    // Starts from the opposite of both expected results, so the test passes only if the sync
    // writes the activity and the target itself.
    world().get_mut<rr::Camera>(camera)->is_active = true;
    world().get_mut<rr::Camera>(camera)->target = rr::NoTarget{};
    sync();
    EXPECT_FALSE(output().is_active);
    EXPECT_TRUE(std::holds_alternative<rr::WindowTarget>(output().target));
    // A binding to a camera that is no window camera is left alone.
    const rp::Entity plain = world().spawn(rr::Camera{});
    const rp::Entity panel = viewport(plain);
    sync();
    // The binding still resolves to the plain camera, so it was not reset to Unbound as a refused
    // one is.
    EXPECT_TRUE(world().get<ev::ViewportCameraBinding>(panel)->resolved() == plain);
}

// The orbit controller's record after both systems ran: the camera A or B
// of the viewport the pointer works on, in logical pixels.
struct PointerCase {
    // Also becomes the last part of the test's name, so it must be unique in the table and use
    // only letters, digits and underscores.
    std::string name;
    // Runs between the two syncs, when both viewports already own their cameras.
    std::function<void(rp::World&, rp::Entity a, rp::Entity b)> arrange;
    char camera;  // 'A', 'B' or '-' for none
    // Both sizes stay zero in the '-' cases, where the test returns before it reads them.
    Eigen::Vector2f viewport_size = Eigen::Vector2f::Zero();
    Eigen::Vector2f window_size = Eigen::Vector2f::Zero();
};

// Found by googletest through argument-dependent lookup; without it a failing case would be
// printed as raw bytes.
void PrintTo(const PointerCase& c, std::ostream* out) { *out << c.name; }

class CameraInputSync : public ViewportSync, public ::testing::WithParamInterface<PointerCase> {};

TEST_P(CameraInputSync, WritesTheRecordOfTheViewportThePointerWorksOn) {
    namespace view = tarquen_editor::view;
    // With no fixed resolution and a stretched frame, this camera is expected to fill its whole
    // 400 x 400 rectangle.
    const rp::Entity second = world().spawn(rr::Camera{}, WindowCamera{std::nullopt, std::nullopt}, CameraEnabled{});
    const rp::Entity a = viewport(camera);
    // 400 x 400 at (600, 50), stretched.
    const rp::Entity b = world().spawn(ev::ViewportState{}, view::ViewActive{}, ev::ViewportCameraBinding{ev::Direct{second}},
                                       ev::ViewportFrame{window, ev::LogicalRect{600, 50, 1000, 450}, false});
    // hold_left writes to this resource, so it must exist before arrange is called.
    world().init_resource<render_platform::window::MouseInput>();
    // Stale values the sync must overwrite.
    world().insert_resource(ActiveCameraData{second, Eigen::Vector2f(1, 1), Eigen::Vector2f(1, 1), false});
    // The first sync hands out ownership. The second, after arrange, carries changes such as a
    // disabled camera or a lost window into the outputs that the input sync is tested against.
    sync();
    GetParam().arrange(world(), a, b);
    sync();
    sync_camera_input(world());

    const ActiveCameraData& record = world().resource<ActiveCameraData>();
    // Expected even when no camera is chosen: the record stays under manual control and is merely
    // empty.
    EXPECT_TRUE(record.manual);
    if (GetParam().camera == '-') {
        EXPECT_EQ(record.camera, std::nullopt);
        EXPECT_EQ(record.viewport_size, std::nullopt);
        EXPECT_EQ(record.window_size, std::nullopt);
        return;
    }
    EXPECT_EQ(record.camera, GetParam().camera == 'A' ? camera : second);
    ASSERT_TRUE(record.viewport_size && record.window_size);
    EXPECT_TRUE(record.viewport_size->isApprox(GetParam().viewport_size)) << record.viewport_size->transpose();
    EXPECT_TRUE(record.window_size->isApprox(GetParam().window_size)) << record.window_size->transpose();
}

void hover(rp::World& world, rp::Entity viewport) { world.insert(viewport, tarquen_editor::view::ViewHovered{}); }
void own(rp::World& world, rp::Entity viewport) { world.insert(viewport, tarquen_editor::view::ViewInputOwner{}); }
// Returns a handle through which the cases edit the component in place. single() relies on the
// fixture having spawned just one window.
auto resolution(rp::World& world) { return *world.query<ev::WindowResolution>().single(); }
void hold_left(rp::World& world) {
    world.resource_mut<render_platform::window::MouseInput>()->press(
        render_platform::window::MouseButton::of(render_platform::window::MouseButton::Kind::Left));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CameraInputSync,
    ::testing::Values(
        // 400 x 300 fitted to 16:9.
        PointerCase{"hovered", [](rp::World& w, rp::Entity a, rp::Entity) { hover(w, a); }, 'A', {400, 225}, {1920, 1080}},
        PointerCase{"hovered_at_scale_2",
                    [](rp::World& w, rp::Entity a, rp::Entity) {
                        // The window's logical size halves to 960 x 540, while the viewport stays
                        // 400 x 225 because its frame is already given in logical pixels.
                        resolution(w)->base_scale_factor = 2.0f;
                        hover(w, a);
                    },
                    'A', {400, 225}, {960, 540}},
        PointerCase{"scale_override_wins",
                    [](rp::World& w, rp::Entity, rp::Entity b) {
                        resolution(w)->base_scale_factor = 2.0f;
                        // The override replaces the base factor and is not multiplied with it:
                        // 1920 / 0.5 = 3840, where a product of 1 would give 1920.
                        resolution(w)->scale_factor_override = 0.5f;
                        hover(w, b);
                    },
                    'B', {400, 400}, {3840, 2160}},
        PointerCase{"nothing_hovered", [](rp::World&, rp::Entity, rp::Entity) {}, '-'},
        PointerCase{"two_hovered",
                    [](rp::World& w, rp::Entity a, rp::Entity b) {
                        // Two hovered viewports are ambiguous, so neither is chosen.
                        hover(w, a);
                        hover(w, b);
                    },
                    '-'},
        PointerCase{"held_button_keeps_the_owner",
                    [](rp::World& w, rp::Entity a, rp::Entity b) {
                        // During a drag the input owner counts, not the viewport under the
                        // pointer, so B keeps the camera although A is hovered.
                        own(w, b);
                        hover(w, a);
                        hold_left(w);
                    },
                    'B', {400, 400}, {1920, 1080}},
        PointerCase{"held_button_without_an_owner",
                    [](rp::World& w, rp::Entity a, rp::Entity) {
                        // Hover alone does not count while a button is down, so a drag that began
                        // outside the viewports moves no camera.
                        hover(w, a);
                        hold_left(w);
                    },
                    '-'},
        PointerCase{"hovered_but_switched_off",
                    [](rp::World& w, rp::Entity a, rp::Entity) {
                        // Switches off both cameras, so the result cannot fall back to B.
                        for (auto enabled : w.query<CameraEnabled>()) enabled->value = false;
                        hover(w, a);
                    },
                    '-'},
        PointerCase{"hovered_but_hidden",
                    [](rp::World& w, rp::Entity a, rp::Entity) {
                        hover(w, a);
                        w.remove<tarquen_editor::view::ViewActive>(a);
                    },
                    '-'},
        PointerCase{"hovered_but_its_window_gone",
                    [](rp::World& w, rp::Entity a, rp::Entity) {
                        hover(w, a);
                        // The frame now names no living window, so there is no window size to
                        // record.
                        w.get_mut<ev::ViewportFrame>(a)->window = rp::Entity::PLACEHOLDER;
                    },
                    '-'}),
    [](const ::testing::TestParamInfo<PointerCase>& info) { return info.param.name; });

}  // namespace
}  // namespace zirivirid::visual::camera::viewport
