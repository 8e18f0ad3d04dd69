#include "batch_fixture.hpp"

#include <basic_render/overrides/specialization.hpp>
#include <basic_render/systems.hpp>

namespace basic_render {
namespace {

using overrides::CameraRenderMode;
using overrides::SpecializedOverridePipelineCache;
using testing::BatchTest;

// A mode switch throws away every pipeline choice of the view and makes
// them anew with the new mode; a steady frame makes none.
TEST_F(BatchTest, AModeSwitchRespecialisesEveryVisibleMeshAndASteadyFrameNone) {
    const auto sphere = mesh(rr::Mesh::uv_sphere(0.5f, 16, 8));
    for (int i = 0; i < 3; ++i) spawn_mesh(sphere, app::Transform::from_xyz(-1.0f + i, 0.0f, 0.0f), i);
    const app::Entity hidden = spawn_mesh(sphere, app::Transform(), 7);
    world().insert(hidden, app::Visibility::Hidden);
    Products products;
    const app::Entity camera = spawn_camera(CameraRenderMode::Segmentation, 32, 32, app::Transform::from_xyz(0.0f, 0.0f, 4.0f), products);
    products.depth_target = image(32, 32, rr::TextureFormat::r32_float);
    world().get_mut<overrides::types::OverridePass>(camera)->depth_target = products.depth_target;
    const auto& cache = world().resource<SpecializedOverridePipelineCache>();
    const auto modes = [&] {
        std::vector<CameraRenderMode> seen;
        for (const auto& [entity, key] : cache.views.at(camera.to_bits())) seen.push_back(key.mode);
        return seen;
    };
    app.update();
    EXPECT_EQ(cache.specializations, 3u);
    EXPECT_EQ(modes(), std::vector<CameraRenderMode>(3, CameraRenderMode::Segmentation));
    app.update();
    EXPECT_EQ(cache.specializations, 3u);
    *world().get_mut<CameraRenderMode>(camera) = CameraRenderMode::Depth;
    app.update();
    EXPECT_EQ(cache.specializations, 6u);
    EXPECT_EQ(modes(), std::vector<CameraRenderMode>(3, CameraRenderMode::Depth));
    const std::vector<float> depth = read<float>(products.depth_target);
    EXPECT_TRUE(std::any_of(depth.begin(), depth.end(), [](float d) { return std::isfinite(d); }));
    // Back in a mode that is not overridden, the view is forgotten.
    *world().get_mut<CameraRenderMode>(camera) = CameraRenderMode::Rgb;
    app.update();
    EXPECT_FALSE(cache.views.contains(camera.to_bits()));
    EXPECT_FALSE(world().resource<overrides::ViewOverrideCache>().modes.contains(camera.to_bits()));
}

// A pass with a zero side draws nothing: the target keeps what it held.
TEST_F(BatchTest, AnOverridePassOfZeroSizeDrawsNothing) {
    spawn_mesh(mesh(rr::Mesh::uv_sphere(1.0f, 16, 8)), app::Transform(), 3);
    Products products;
    const app::Entity camera = spawn_camera(CameraRenderMode::Segmentation, 16, 16, app::Transform::from_xyz(0.0f, 0.0f, 3.0f), products);
    world().get_mut<overrides::types::OverridePass>(camera)->size = {16, 0};
    rr::Image* target = assets<rr::Image>().get_mut(*products.target);
    std::fill(target->data.begin(), target->data.end(), std::uint8_t{7});
    app.update();
    const std::vector<std::uint8_t> bytes = read<std::uint8_t>(products.target);
    EXPECT_TRUE(std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 7; }));
}

TEST(BatchCameraGraph, BatchCamerasAreDrawnByBatch3dAndAChangedGraphIsPutBack) {
    app::World world;
    const app::Entity fresh = world.spawn(multi_view::camera::BatchedCamera::create(1, 1, 8, 8, {}));
    const app::Entity moved = world.spawn(multi_view::camera::BatchedCamera::create(1, 1, 8, 8, {}), rr::CameraRenderGraph{"Core3d"});
    const app::Entity plain = world.spawn(rr::CameraRenderGraph{});
    multi_view::configure_batch_camera_render_graph(world);
    EXPECT_EQ(world.get<rr::CameraRenderGraph>(fresh)->label, BATCH_3D_GRAPH);
    EXPECT_EQ(world.get<rr::CameraRenderGraph>(moved)->label, BATCH_3D_GRAPH);
    EXPECT_EQ(world.get<rr::CameraRenderGraph>(plain)->label, rr::CORE_3D_GRAPH);
}

}  // namespace
}  // namespace basic_render
