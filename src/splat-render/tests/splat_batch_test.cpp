// Splats in batch images: each tile of a batch camera shows the clouds of
// its own world, depth-tested against the tile's meshes, on one device and
// split over two.

#include <splat_render/components.hpp>
#include <splat_render/plugin.hpp>

#include <basic_render/multi_view/camera.hpp>
#include <basic_render/multi_view/types.hpp>
#include <basic_render/overrides/mode.hpp>
#include <basic_render/plugin.hpp>
#include <basic_render/tile_draws.hpp>

#include <render_platform/render/render_assets.hpp>

#include "test_support/render_fixture.hpp"

#include <Eigen/LU>
#include <gtest/gtest.h>

#include <cstring>

namespace splat_render {
namespace {

namespace rr = render_platform::render;
namespace app = render_platform::app;
namespace gpu = render_platform::gpu;
namespace mv = basic_render::multi_view;

constexpr std::uint32_t kTile = 64;
// Scale between a degree-0 coefficient and the colour it gives: colour = 0.5 + kSh0 × coefficient.
// `spawn_cloud` applies the inverse.
constexpr float kSh0 = 0.28209479177387814f;

// What the tests vary per splat; `spawn_cloud` gives each one the identity rotation, the same
// scale on all axes and an opacity of 0.99.
struct Splat {
    Eigen::Vector3f position;
    float scale;
    Eigen::Vector3f color;
};

/// Keeps every device the batch road makes its draws on, so that each one's
/// validation messages are checked.
struct DeviceWitness final : basic_render::TileDraw {
    // The hooks stay empty because the witness adds nothing to the images: the useful step is the
    // maker call in `SetUp`, which hands over the device.
    void prepare(app::World&) override {}
    void prepare_tile(const basic_render::TileDrawTarget&) override {}
    void record(gpu::CommandRecorder&, const basic_render::TileDrawTarget&) override {}
};

// The parameter is the shard count, so every test runs once on one device and once split over two,
// with the same expectations.
class SplatBatchTest : public rr::testing::RenderTest, public ::testing::WithParamInterface<std::uint32_t> {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        basic_render::OverrideCorePlugin core;
        core.shard_count = GetParam();
        core.shard_options.label = "splat-batch-shard";
        // Validation has to be on for the shards' devices, or `TearDown` would compare message
        // lists that nothing fills.
        core.shard_options.validation = true;
        app.add_plugins(std::move(core), SplatRenderPlugin());
        // Registered before the first frame, so that the maker is there when the draws are made.
        // The shared pointers it stores keep the devices alive until `TearDown` has read their
        // messages.
        world().init_resource<basic_render::TileDraws>().makers.push_back([this](const std::shared_ptr<gpu::GpuContext>& device) {
            devices.push_back(device);
            return std::make_unique<DeviceWitness>();
        });
    }
    void TearDown() override {
        for (const auto& device : devices) {
            // The device is polled before its messages are read, and both come before the base
            // class tears down its own state.
            device->poll(true);
            EXPECT_EQ(device->validation_messages(), std::vector<std::string>{});
        }
        RenderTest::TearDown();
    }

    app::Entity spawn_cloud(const std::vector<Splat>& splats, const app::RenderLayers& layers) {
        PlanarGaussian3d cloud;
        for (const Splat& s : splats) {
            cloud.positions.push_back(s.position);
            cloud.rotations.push_back(Eigen::Quaternionf::Identity());
            cloud.scales.push_back(Eigen::Vector3f::Constant(s.scale));
            cloud.opacities.push_back(0.99f);
            // Three coefficients per splat, in the order red, green, blue: a channel of 1 becomes
            // about 1.77, a channel of 0 about -1.77.
            for (int c = 0; c < 3; ++c) cloud.sh.push_back((s.color[c] - 0.5f) / kSh0);
        }
        return world().spawn(PlanarGaussian3dHandle{assets<PlanarGaussian3d>().add(std::move(cloud))}, CloudSettings{}, app::Transform(),
                             app::Visibility::Visible, layers);
    }
    /// A colour batch camera of one column of `worlds` tiles, every world seen from `eye` looking down -Z.
    app::Entity spawn_batch_camera(std::uint32_t worlds, const Eigen::Vector3f& eye) {
        // `frame` reads this member, so a camera must be spawned before the first frame; a second
        // call would replace the image that is read.
        batch = target(kTile, kTile * worlds, rr::TextureFormat::rgba8_unorm);
        basic_render::overrides::types::OverridePass pass;
        pass.size = {kTile, kTile * worlds};
        pass.target = batch;
        rr::Camera camera;
        // The camera's own target is a second image of the same size. The pass writes to `batch`,
        // which is the one the tests look at.
        camera.target = rr::ImageTarget{target(kTile, kTile * worlds)};
        Eigen::Matrix4f world_from_view = Eigen::Matrix4f::Identity();
        world_from_view.topRightCorner<3, 1>() = eye;
        // The camera takes view-from-world matrices, hence the inverse: an eye at (0, 0, 3) gives
        // a translation of (0, 0, -3), repeated for each world.
        std::vector<Eigen::Matrix4f> views(worlds, world_from_view.inverse());
        return world().spawn(std::move(camera), rr::Camera3d{}, app::Transform(), basic_render::overrides::CameraRenderMode::Rgb, pass,
                             mv::camera::BatchedCamera::create(1, worlds, kTile, kTile * worlds, std::move(views)));
    }
    /// The batch image after one frame.
    rr::Image frame() {
        app.update();
        auto& store = world().resource_mut<rr::RenderAssets>().bypass_change_detection();
        const gpu::Image* image = store.image(world().resource<app::Assets<rr::Image>>(), batch.id());
        EXPECT_NE(image, nullptr);
        rr::Image shot;
        // gtest's ASSERT macros need a void function, so a failure is recorded by EXPECT and an
        // unfilled picture is returned.
        if (image == nullptr) return shot;
        auto data = context->read_image(*image);
        EXPECT_TRUE(data.ok());
        if (!data.ok()) return shot;
        shot.width = image->width();
        shot.height = image->height();
        shot.data.resize(data.value().bytes.size());
        std::memcpy(shot.data.data(), data.value().bytes.data(), shot.data.size());
        return shot;
    }
    /// Pixels of tile `world` whose colour is mostly `channel`.
    static std::size_t pixels_of(const rr::Image& shot, std::uint32_t world, int channel) {
        std::size_t count = 0;
        // Tiles are stacked in one column, so world 1 owns rows 64 to 127 of the picture.
        for (std::uint32_t y = world * kTile; y < (world + 1) * kTile; ++y) {
            for (std::uint32_t x = 0; x < kTile; ++x) {
                const auto p = rr::testing::pixel(shot, x, y);
                // Above 150 in the wanted channel and below 60 in the other two: black, white and
                // any grey count for no channel, nor does a blend of two strong colours.
                bool mostly = p[channel] > 150;
                for (int c = 0; c < 3; ++c) mostly = mostly && (c == channel || p[c] < 60);
                count += mostly ? 1 : 0;
            }
        }
        return count;
    }

    app::Handle<rr::Image> batch;
    std::vector<std::shared_ptr<gpu::GpuContext>> devices;
};

TEST_P(SplatBatchTest, EachTileShowsOnlyTheCloudsOfItsOwnWorld) {
    spawn_cloud({{Eigen::Vector3f::Zero(), 0.3f, {1, 0, 0}}}, app::RenderLayers::layer(0));
    // Layers come in strides, one per world: layer w × stride + g is group g of world w. This
    // cloud is group 0 of world 1.
    spawn_cloud({{Eigen::Vector3f::Zero(), 0.3f, {0, 0, 1}}}, app::RenderLayers::layer(basic_render::kWorldLayerStride));
    // A third world's cloud has no tile; a hidden group is drawn in none.
    spawn_cloud({{Eigen::Vector3f::Zero(), 0.5f, {0, 1, 0}}}, app::RenderLayers::layer(2 * basic_render::kWorldLayerStride));
    spawn_cloud({{Eigen::Vector3f::Zero(), 0.5f, {0, 1, 0}}}, app::RenderLayers::layer(1));
    spawn_batch_camera(2, {0, 0, 3});
    const rr::Image shot = frame();
    EXPECT_GT(pixels_of(shot, 0, 0), 100u);
    EXPECT_EQ(pixels_of(shot, 0, 2), 0u);
    EXPECT_GT(pixels_of(shot, 1, 2), 100u);
    EXPECT_EQ(pixels_of(shot, 1, 0), 0u);
    // Both clouds that must stay unseen are green, so one count per tile covers the two of them.
    for (std::uint32_t w = 0; w < 2; ++w) EXPECT_EQ(pixels_of(shot, w, 1), 0u) << "tile " << w;
}

TEST_P(SplatBatchTest, ATileShowsTheGroupsItsCameraShows) {
    // Group 1 of world 1, which the camera does not show until it is given layers 0 and 1.
    spawn_cloud({{Eigen::Vector3f::Zero(), 0.3f, {0, 1, 0}}}, app::RenderLayers::layer(basic_render::kWorldLayerStride + 1));
    const app::Entity camera = spawn_batch_camera(2, {0, 0, 3});
    EXPECT_EQ(pixels_of(frame(), 1, 1), 0u);
    // The camera's layers name groups, not worlds: the same set applies to each tile within that
    // tile's world, so tile 0 stays without green.
    world().insert(camera, app::RenderLayers::layer(0).with(1));
    const rr::Image shot = frame();
    EXPECT_GT(pixels_of(shot, 1, 1), 100u);
    EXPECT_EQ(pixels_of(shot, 0, 1), 0u);
}

TEST_P(SplatBatchTest, ABoxHidesTheSplatsBehindItAndTheSplatsInFrontCoverIt) {
    world().resource_mut<rr::AmbientLight>()->brightness = 20000.0f;
    // A grey box has equal channels and so never passes the test in `pixels_of`, however brightly
    // it is lit.
    const app::Entity box = spawn_mesh(rr::Mesh::cuboid(1, 1, 1), material({0.1f, 0.1f, 0.1f, 1}), app::Transform());
    // One transform per tile puts the box in both worlds, while the clouds below are in world 0
    // only.
    world().insert(box, mv::types::BatchedTransform{{app::Transform(), app::Transform()}});
    // Seen from z = 3, the box fills z from -0.5 to 0.5: the green splat at -1.5 lies behind it,
    // the red one at 1 in front.
    spawn_cloud({{{0, 0, -1.5f}, 0.1f, {0, 1, 0}}, {{0.2f, 0, 1}, 0.08f, {1, 0, 0}}}, app::RenderLayers::layer(0));
    spawn_batch_camera(2, {0, 0, 3});
    const rr::Image shot = frame();
    EXPECT_EQ(pixels_of(shot, 0, 1), 0u);
    EXPECT_GT(pixels_of(shot, 0, 0), 5u);
    EXPECT_EQ(pixels_of(shot, 1, 0), 0u);
}

INSTANTIATE_TEST_SUITE_P(Shards, SplatBatchTest, ::testing::Values(1u, 2u), [](const auto& info) { return std::to_string(info.param) + "Devices"; });

}  // namespace
}  // namespace splat_render
