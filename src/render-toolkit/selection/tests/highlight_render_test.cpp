/*
 * Renders two grey boxes side by side, selects the right one through its flag, and counts pixels
 * in each half of the image. It covers the way from in_selection to the drawn colour, with no
 * pointer input involved.
 */
#include <render_toolkit/scene_selection/scene_selection.hpp>
#include <render_toolkit/selection_highlight/selection_highlight.hpp>

#include <test_support/render_fixture.hpp>

namespace render_toolkit::selection_highlight {
namespace {

namespace rr = render_platform::render;
namespace app = render_platform::app;
using scene_selection::ScenePickSelection;

class HighlightRender : public rr::testing::RenderTest {};

// Green must lead both other channels by more than 60, which rules out the grey box and the black
// background, whose channels are about equal.
bool green(const rr::testing::Rgba& p) { return p[1] > p[0] + 60 && p[1] > p[2] + 60; }

TEST_F(HighlightRender, OnlyTheSelectedBoxDrawsGreen) {
    app.add_plugins(DefaultSelectionHighlightPlugin{}, scene_selection::SceneSelectionPlugin{});
    // The inverse of the default exposure cancels the camera's exposure, so the ambient light
    // alone shows the boxes at a readable brightness.
    world().resource_mut<rr::AmbientLight>()->brightness = 1.0f / rr::Exposure{}.exposure();
    rr::StandardMaterial plain;
    plain.base_color = Eigen::Vector4f(0.5f, 0.5f, 0.5f, 1.0f);
    const app::Handle<rr::StandardMaterial> grey = assets<rr::StandardMaterial>().add(std::move(plain));
    app::Entity boxes[2];
    for (int i = 0; i < 2; ++i) {
        boxes[i] = spawn_mesh(rr::Mesh::cuboid(1, 1, 1), grey, app::Transform::from_xyz(i == 0 ? -1.0f : 1.0f, 0, 0));
        world().insert(boxes[i], Highlightable{}, ScenePickSelection{});
    }
    const app::Handle<rr::Image> image = target(64, 64);
    rr::Camera camera;
    camera.clear_color = rr::ClearColorCustom{{0, 0, 0, 1}};
    spawn_camera(image, rr::testing::looking({0, 0, 5}, {0, 0, -1}), app::RenderLayers(), camera);
    // This update runs with nothing selected, so the flag set below is a change in a scene already
    // running.
    app.update();
    world().get_mut<ScenePickSelection>(boxes[1])->in_selection = true;
    const rr::Image shot = capture(image);
    int left = 0, right = 0, grey_left = 0;
    for (std::uint32_t y = 0; y < 64; ++y) {
        for (std::uint32_t x = 0; x < 64; ++x) {
            const rr::testing::Rgba p = rr::testing::pixel(shot, x, y);
            if (green(p)) ++(x < 32 ? left : right);
            // Counting grey on the left proves that the unselected box is drawn at all; zero green
            // pixels there would also fit an empty image.
            if (x < 32 && p[0] > 100 && std::abs(p[0] - p[1]) < 8) ++grey_left;
        }
    }
    // Each half has 32 * 64 = 2048 pixels, so the bound of 100 asks for a clearly visible box
    // without fixing its exact outline.
    EXPECT_EQ(left, 0);
    EXPECT_GT(right, 100);
    EXPECT_GT(grey_left, 100);
}

}  // namespace
}  // namespace render_toolkit::selection_highlight
