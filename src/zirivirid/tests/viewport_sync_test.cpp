#include <zirivirid/visual/camera/camera.hpp>
#include <zirivirid/visual/camera/viewport.hpp>

#include <tarquen_editor/view/components.hpp>
#include <tarquen_editor/viewport.hpp>

#include <render_platform/app/app.hpp>
#include <render_platform/render/camera.hpp>
#include <render_toolkit/spawn/camera.hpp>
#include <vorrik_log/testing/log_capture.hpp>

#include <gtest/gtest.h>

namespace zirivirid::visual::camera::viewport {
namespace {

namespace rp = render_platform::app;
namespace rr = render_platform::render;
namespace ev = tarquen_editor::viewport;
using render_toolkit::spawn::camera::Resolution;
using render_toolkit::spawn::camera::WindowCamera;
using Pixels = Eigen::Matrix<std::uint32_t, 2, 1>;

class ViewportSync : public ::testing::Test {
protected:
    void SetUp() override {
        window = world().spawn(ev::WindowResolution{1920, 1080, std::nullopt, 1.0f});
        camera = world().spawn(rr::Camera{}, WindowCamera{std::nullopt, Resolution{1920, 1080}}, CameraEnabled{});
    }
    rp::World& world() { return app.world(); }
    /// A shown viewport with a 400 x 300 frame at (100, 50) that keeps the aspect ratio.
    rp::Entity viewport(rp::Entity bound) {
        return world().spawn(ev::ViewportState{}, tarquen_editor::view::ViewActive{},
                             ev::ViewportCameraBinding{ev::Direct{bound}},
                             ev::ViewportFrame{window, ev::LogicalRect{100, 50, 500, 350}, true});
    }
    void sync() {
        sync_window_camera_outputs(world());
        world().flush();
    }
    const rr::Camera& output() { return *world().get<rr::Camera>(camera); }
    std::optional<rp::Entity> owner() { return world().get<WindowCamera>(camera)->viewport; }

    rp::App app;
    rp::Entity window;
    rp::Entity camera;
};

TEST_F(ViewportSync, TheFirstViewportOwnsTheCameraAndALaterOneIsUnboundWithAWarning) {
    vorrik_log::testing::LogCapture log("zirivirid::visual::camera::viewport");
    const rp::Entity first = viewport(camera);
    const rp::Entity second = viewport(camera);
    sync();
    EXPECT_EQ(owner(), first);
    EXPECT_TRUE(std::holds_alternative<ev::Unbound>(world().get<ev::ViewportCameraBinding>(second)->binding));
    EXPECT_EQ(log.messages(), std::vector<std::string>{fmt::format("Viewport {} cannot bind exclusive Camera {}; it is owned by Viewport {}",
                                                                   rp::debug_string(second), rp::debug_string(camera),
                                                                   rp::debug_string(first))});
    // 400 x 300 fitted to 16:9 is 400 x 225, 37 pixels down.
    ASSERT_TRUE(output().viewport.has_value());
    EXPECT_EQ(output().viewport->physical_position, Pixels(100, 50 + 37));
    EXPECT_EQ(output().viewport->physical_size, Pixels(400, 225));
    EXPECT_TRUE(output().is_active);
    EXPECT_TRUE(std::holds_alternative<rr::WindowTarget>(output().target));

    // Closing the owner releases the camera; the other viewport may bind it then.
    world().despawn(first);
    sync();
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
    world().get_mut<rr::Camera>(camera)->is_active = true;
    world().get_mut<rr::Camera>(camera)->target = rr::NoTarget{};
    sync();
    EXPECT_FALSE(output().is_active);
    EXPECT_TRUE(std::holds_alternative<rr::WindowTarget>(output().target));
    // A binding to a camera that is no window camera is left alone.
    const rp::Entity plain = world().spawn(rr::Camera{});
    const rp::Entity panel = viewport(plain);
    sync();
    EXPECT_TRUE(world().get<ev::ViewportCameraBinding>(panel)->resolved() == plain);
}

}  // namespace
}  // namespace zirivirid::visual::camera::viewport
