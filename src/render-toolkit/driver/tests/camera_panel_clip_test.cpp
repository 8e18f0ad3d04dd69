// The clipping rows of the camera panel, driven by clicks at the ends of
// their sliders: each row stays within the other plane, and the far plane
// the panel sets is where the picture's fog meets the sky.

#include "test_support/editor/headless_gui.hpp"

#include <render_toolkit/driver/camera_panel.hpp>
#include <render_toolkit/driver/orbit_camera.hpp>
#include <render_toolkit/driver/pan_orbit.hpp>

#include <render_platform/render/camera_settings.hpp>
#include <render_platform/render/projection.hpp>

#include "test_support/environment_cubes.hpp"
#include "test_support/gui_probe.hpp"
#include "test_support/render_fixture.hpp"
#include "test_support/sphere_pixels.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <variant>

namespace render_toolkit::driver::pan_orbit {
namespace {

namespace app = render_platform::app;
namespace rr = render_platform::render;
using tarquen_editor::testing::HeadlessGui;

constexpr std::uint32_t kSize = 64;
constexpr float kDensity = 0.02f;

class CameraPanelClipping : public rr::testing::RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        world().init_resource<CameraPanel>();
        world().init_resource<NavigateSettings>();
        world().init_resource<SceneCameraSettings>();
        world().resource_mut<CameraPanel>()->open = true;
        image = target(kSize, kSize, rr::TextureFormat::rgba16_float);
        camera = spawn_camera(image, app::Transform());
        const app::Handle<rr::Image> sky = assets<rr::Image>().add(rr::testing::constant_cube(Eigen::Vector3f::Ones()));
        rr::DistanceFog fog;
        fog.color = {1.0f, 0.0f, 0.0f, 1.0f};
        fog.falloff = rr::FogExponential{kDensity};
        world().insert(camera, OrbitCamera{}, rr::Skybox{sky, 1.0f / rr::Exposure{}.exposure(), Eigen::Quaternionf::Identity()},
                       fog);
        // A new auto-sized window is laid out unseen in its first frame.
        for (int i = 0; i < 2; ++i) gui.bare_frame([&] { draw(); });
    }

    void draw() { pop_setting_panel(world()); }
    /// The panel's items below its title bar (the panel opens at (0, 20)), in
    /// the order they are laid out.
    std::vector<test_support::ProbedItem> rows() {
        auto items = test_support::probe_items(ImVec2(HeadlessGui::kWidth, HeadlessGui::kHeight), [&] { draw(); });
        const float title_bottom = 20.0f + ImGui::GetFrameHeight();
        std::erase_if(items, [&](const test_support::ProbedItem& item) { return item.min.y < title_bottom; });
        return items;
    }
    void click(ImVec2 at) { gui.bare_click(at, [&] { draw(); }); }
    const rr::PerspectiveProjection& perspective() {
        return std::get<rr::PerspectiveProjection>(world().get<rr::Projection>(camera)->kind);
    }
    /// The red share the fog gives the white sky at the picture's centre.
    float fog_share_of_the_sky() { return 1.0f - rr::testing::hdr_pixel(capture(image), kSize / 2, kSize / 2).y(); }

    HeadlessGui gui;
    app::Handle<rr::Image> image;
    app::Entity camera;
};

TEST_F(CameraPanelClipping, EachPlaneStaysWithinTheOtherAndTheFarPlanePlacesTheSky) {
    const float near = perspective().near;
    ASSERT_GT(perspective().far, kPanelFarLimit);
    const auto items = rows();
    // Field of view, near, far, then the navigation rows.
    ASSERT_GE(items.size(), 3u);
    const test_support::ProbedItem near_row = items[1];
    const test_support::ProbedItem far_row = items[2];

    click(ImVec2(far_row.min.x, far_row.centre().y));
    EXPECT_FLOAT_EQ(perspective().far, near);
    click(ImVec2(near_row.max.x, near_row.centre().y));
    EXPECT_FLOAT_EQ(perspective().near, near);

    click(ImVec2(far_row.max.x, far_row.centre().y));
    EXPECT_FLOAT_EQ(perspective().far, kPanelFarLimit);
    EXPECT_FLOAT_EQ(perspective().near, near);
    // Exponential fog leaves the sky exp(-density far) of its own colour.
    EXPECT_NEAR(fog_share_of_the_sky(), 1.0f - std::exp(-kDensity * kPanelFarLimit), 1.0f / 255.0f);
}

}  // namespace
}  // namespace render_toolkit::driver::pan_orbit
