/*
 * Spawns meshes and override cameras through the fixture, runs whole app updates, then checks both
 * the render caches and the images read back. The caches are keyed by the camera's entity bits, so
 * a test can follow one view from frame to frame. Scene changes made between updates take effect
 * at the next update, which is why each check follows one. Mesh tags come back as tag + 1 in
 * segmentation images, with 0 as background. The camera graph test needs no rendering and works on
 * a bare world.
 */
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
    // Tagged like the others, so visibility alone keeps it out: were it specialised, the count
    // below would be 4 instead of 3.
    const app::Entity hidden = spawn_mesh(sphere, app::Transform(), 7);
    world().insert(hidden, app::Visibility::Hidden);
    Products products;
    const app::Entity camera = spawn_camera(CameraRenderMode::Segmentation, 32, 32, app::Transform::from_xyz(0.0f, 0.0f, 4.0f), products);
    // The camera starts in Segmentation mode, so the image that the later Depth frames write is
    // attached to its pass here, before the first update.
    products.depth_target = image(32, 32, rr::TextureFormat::r32_float);
    world().get_mut<overrides::types::OverridePass>(camera)->depth_target = products.depth_target;
    const auto& cache = world().resource<SpecializedOverridePipelineCache>();
    // Looks the view up afresh at each call. The at() throws for a view without an entry, so this
    // may be called only while the camera is in an overridden mode.
    const auto modes = [&] {
        std::vector<CameraRenderMode> seen;
        for (const auto& [entity, key] : cache.views.at(camera.to_bits())) seen.push_back(key.mode);
        return seen;
    };
    app.update();
    // The counter is a running total: 3 after the first frame, still 3 after a steady one, and 3 +
    // 3 = 6 after the switch.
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
    // Asked with contains, since the view's entry is expected to be gone from both caches.
    EXPECT_FALSE(cache.views.contains(camera.to_bits()));
    EXPECT_FALSE(world().resource<overrides::ViewOverrideCache>().modes.contains(camera.to_bits()));
}

// A pass with a zero side draws nothing: the target keeps what it held.
TEST_F(BatchTest, AnOverridePassOfZeroSizeDrawsNothing) {
    spawn_mesh(mesh(rr::Mesh::uv_sphere(1.0f, 16, 8)), app::Transform(), 3);
    Products products;
    const app::Entity camera = spawn_camera(CameraRenderMode::Segmentation, 16, 16, app::Transform::from_xyz(0.0f, 0.0f, 3.0f), products);
    // Only the pass's size has a zero side; the target image itself stays 16 x 16 and can be read
    // back whole.
    world().get_mut<overrides::types::OverridePass>(camera)->size = {16, 0};
    rr::Image* target = assets<rr::Image>().get_mut(*products.target);
    // The value 7 differs from both a cleared pixel (0) and the sphere's id (3 + 1 = 4), so a
    // stray clear or draw would show.
    std::fill(target->data.begin(), target->data.end(), std::uint8_t{7});
    app.update();
    const std::vector<std::uint8_t> bytes = read<std::uint8_t>(products.target);
    EXPECT_TRUE(std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 7; }));
}

// One call has to deal with three cases: a batch camera spawned without a graph, one carrying
// another graph's label, and a camera that isn't batched, whose default graph must stay.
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

namespace basic_render {
namespace {

// A cut-out material whose every texel is below its cut-off: the colour view
// discards it all, the segmentation and depth views write its full
// coverage. A mesh without indices is skipped and the others still draw.
TEST_F(BatchTest, MaskedMaterialsWriteTheirFullCoverageInSegmentationAndDepthAndNonIndexedMeshesAreSkipped) {
    constexpr std::uint32_t size = 32;
    rr::StandardMaterial cut_out;
    // Alpha 0.1 lies below the cut-off of 0.5, so a pass that honours the mask drops each
    // fragment.
    cut_out.base_color = Eigen::Vector4f(1.0f, 1.0f, 1.0f, 0.1f);
    cut_out.alpha_mode = rr::AlphaMask{0.5f};
    const auto masked = assets<rr::StandardMaterial>().add(std::move(cut_out));
    app::Transform wall;
    // Turns the plane's normal from +Y to +Z, so that the wall at z = 0 faces the cameras at z =
    // 2.
    wall.rotation = Eigen::Quaternionf::FromTwoVectors(Eigen::Vector3f::UnitY(), Eigen::Vector3f::UnitZ());
    spawn_mesh(mesh(rr::Mesh::plane(50.0f)), wall, 4, masked);
    spawn_batched_mesh(mesh(rr::Mesh::plane(50.0f)), {wall}, std::nullopt, masked);
    rr::Mesh loose = rr::Mesh::cuboid(1.0f, 1.0f, 1.0f);
    // Three vertices with matching attributes remain, and no indices. The tag 8 would show as id 9
    // in front of the wall if this mesh were drawn.
    loose.indices.clear();
    loose.positions.resize(3);
    loose.normals.resize(3);
    loose.uvs.resize(3);
    spawn_mesh(mesh(std::move(loose)), app::Transform::from_xyz(0.0f, 0.0f, 1.0f), 8);
    const app::Transform eye = app::Transform::from_xyz(0.0f, 0.0f, 2.0f);
    Products ids, depth, color;
    spawn_camera(CameraRenderMode::Segmentation, size, size, eye, ids);
    spawn_camera(CameraRenderMode::Depth, size, size, eye, depth);
    spawn_batch_camera(CameraRenderMode::RgbDepth, size, size, 1, 1, {testing::view_from_world(eye)}, color);
    app.update();
    const std::vector<std::uint32_t> id = read<std::uint32_t>(ids.target);
    // The wall's tag 4 gives id 5 at each pixel; the batched wall has no tag and leaves the ids
    // alone.
    EXPECT_TRUE(std::all_of(id.begin(), id.end(), [](std::uint32_t v) { return v == 5; }));
    const std::vector<float> d = read<float>(depth.depth_target);
    EXPECT_TRUE(std::all_of(d.begin(), d.end(), [](float v) { return std::abs(v - 2.0f) < 1e-5f; }));
    const std::vector<std::uint8_t> rgb = read<std::uint8_t>(color.target);
    EXPECT_TRUE(std::all_of(rgb.begin(), rgb.end(), [](std::uint8_t v) { return v == 0; }));
    const std::vector<float> batch_depth = read<float>(color.depth_target);
    EXPECT_TRUE(std::all_of(batch_depth.begin(), batch_depth.end(), [](float v) { return std::isinf(v); }));
}

}  // namespace
}  // namespace basic_render
