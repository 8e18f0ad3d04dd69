#include "test_support/render_fixture.hpp"

#include <render_platform/render/storage_buffer.hpp>
#include <render_platform/render/target_reads.hpp>

#include <vector>

namespace render_platform::render {
namespace {

using testing::RenderTest;

class DrawnWhenReadTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        world().resource_mut<AmbientLight>()->brightness = 20000.0f;
        spawn_mesh(Mesh::cuboid(1, 1, 1), material({1.0f, 0.0f, 0.0f, 1.0f}), app::Transform::from_xyz(0.3f, 0.2f, 0), app::RenderLayers::layer(1));
    }

    /// A camera on layer 1 looking at the red box, drawn only when read.
    app::Entity spawn_on_demand(const app::Handle<Image>& image, std::int32_t order = 0) {
        Camera camera;
        camera.order = order;
        const app::Entity entity = spawn_camera(image, app::Transform::from_xyz(0, 0, 4), app::RenderLayers::layer(1), camera);
        world().insert(entity, DrawnWhenRead{});
        return entity;
    }
    const std::vector<app::Entity>& drawn() { return world().resource<DrawnCameras>().cameras; }
};

TEST_F(DrawnWhenReadTest, ATargetIsDrawnOnlyInTheFramesThatReadItAndReadsTheSameBytes) {
    const app::Handle<Image> on_demand = target(32, 32), always = target(32, 32);
    const app::Entity lazy = spawn_on_demand(on_demand);
    const app::Entity plain = spawn_camera(always, app::Transform::from_xyz(0, 0, 4), app::RenderLayers::layer(1));
    app.update();
    EXPECT_EQ(drawn(), std::vector<app::Entity>{plain});

    // A screenshot draws it in its own frame, the same picture as a camera drawn every frame.
    const Image shot = capture(on_demand);
    EXPECT_EQ(drawn(), (std::vector<app::Entity>{lazy, plain}));
    EXPECT_EQ(shot.data, capture(always).data);
    EXPECT_EQ(drawn(), std::vector<app::Entity>{plain});

    // A read-back reads it every frame it stays.
    const app::Entity reader = world().spawn(Readback::texture(on_demand));
    app.update();
    EXPECT_EQ(drawn(), (std::vector<app::Entity>{lazy, plain}));
    world().despawn(reader);

    // A widget's read lasts one frame.
    world().resource_mut<TargetReads>()->images.push_back(on_demand.id());
    app.update();
    EXPECT_EQ(drawn(), (std::vector<app::Entity>{lazy, plain}));
    EXPECT_TRUE(world().resource<TargetReads>().images.empty());
    app.update();
    EXPECT_EQ(drawn(), std::vector<app::Entity>{plain});
}

TEST_F(DrawnWhenReadTest, ATargetSampledByADrawnMaterialIsDrawnFirstAndSoIsTheTargetItsOwnViewSamples) {
    // A screen on layer 2 shows the first target; a screen on layer 3, which
    // only the first camera sees, shows the second; a screen on layer 4 that
    // no drawn camera sees shows the third.
    const app::Handle<Image> first = target(16, 16), second = target(16, 16), third = target(16, 16), shown = target(16, 16);
    const auto screen = [&](const app::Handle<Image>& image, std::uint32_t layer) {
        StandardMaterial m;
        m.base_color_texture = image;
        spawn_mesh(Mesh::plane(1.0f), assets<StandardMaterial>().add(std::move(m)), app::Transform(), app::RenderLayers::layer(layer));
    };
    screen(first, 2);
    screen(second, 3);
    screen(third, 4);
    const app::Entity watcher = spawn_camera(shown, app::Transform::from_xyz(0, 0, 4), app::RenderLayers::layer(2));
    const app::Entity second_camera = spawn_on_demand(second, 2);
    const app::Entity first_camera = spawn_on_demand(first, 1);
    world().insert(first_camera, app::RenderLayers::layer(1).with(3));
    spawn_on_demand(third, -1);
    app.update();
    // Drawn in camera order, whatever order the reads were found in.
    EXPECT_EQ(drawn(), (std::vector<app::Entity>{watcher, first_camera, second_camera}));
}

}  // namespace
}  // namespace render_platform::render
