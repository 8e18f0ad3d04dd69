#include "test_support/render_fixture.hpp"

namespace render_platform::render {
namespace {

using testing::pixel;
using testing::RenderTest;
using testing::Rgba;

// The driver failing mid-frame ends only that frame's drawing; the step logs
// it and the next frames go on.
TEST_F(RenderTest, DriverFailuresSkipTheDrawAndLaterFramesGoOn) {
    world().resource_mut<AmbientLight>()->brightness = 20000.0f;
    spawn_mesh(Mesh::cuboid(1, 1, 1), material({1, 0, 0, 1}), app::Transform());
    const app::Handle<Image> image = target(32, 32);
    Camera camera;
    camera.clear_color = ClearColorCustom{{0, 0, 1, 1}};
    spawn_camera(image, app::Transform::from_xyz(0, 0, 4), app::RenderLayers(), camera);
    const Rgba red{255, 0, 0, 255};

    // Memory for the mesh's first upload is refused: no frame is drawn, the
    // screenshot waits, and the next frame draws everything.
    context->calls().fail_next("vkAllocateMemory", VK_ERROR_OUT_OF_DEVICE_MEMORY);
    const app::Entity shot = world().spawn(Screenshot::image(image));
    app.update();
    EXPECT_TRUE(world().is_alive(shot));
    world().despawn(shot);
    EXPECT_EQ(pixel(capture(image), 16, 16), red);
}

TEST_F(RenderTest, AFailedPipelineStaysFailedAndItsDrawsAreSkipped) {
    world().resource_mut<AmbientLight>()->brightness = 20000.0f;
    const app::Handle<Image> image = target(32, 32);
    Camera camera;
    camera.clear_color = ClearColorCustom{{0, 0, 1, 1}};
    spawn_camera(image, app::Transform::from_xyz(0, 0, 4), app::RenderLayers(), camera);
    const app::Entity one_sided = spawn_mesh(Mesh::cuboid(1, 1, 1), material({1, 0, 0, 1}), app::Transform());
    context->calls().fail_next("vkCreateGraphicsPipelines", VK_ERROR_OUT_OF_HOST_MEMORY);
    EXPECT_EQ(pixel(capture(image), 16, 16), (Rgba{0, 0, 255, 255}));
    EXPECT_EQ(pixel(capture(image), 16, 16), (Rgba{0, 0, 255, 255}));
    // Another pipeline (double-sided) builds and draws.
    world().despawn(one_sided);
    spawn_mesh(Mesh::cuboid(1, 1, 1), material({1, 0, 0, 1}, true), app::Transform());
    EXPECT_EQ(pixel(capture(image), 16, 16), (Rgba{255, 0, 0, 255}));
}

}  // namespace
}  // namespace render_platform::render
