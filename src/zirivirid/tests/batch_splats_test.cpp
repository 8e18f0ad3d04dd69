// A scene's Gaussian-splat cloud in batch images: two worlds of a scene with
// a cloud before its camera, drawn by the batch world; each world's tile
// shows its own copy of the cloud, and only that.

#include <zirivirid/gsrender/gsrender.hpp>
#include <zirivirid/visual/visual.hpp>

#include <batch_render/host_readback.hpp>
#include <batch_render/plugin.hpp>
#include <batch_render/types.hpp>
#include <rararerud/loader.hpp>
#include <render_platform/app/app.hpp>
#include <render_platform/app/asset_plugin.hpp>
#include <render_platform/app/default_plugins.hpp>
#include <render_platform/app/visibility.hpp>
#include <render_platform/gpu/context.hpp>
#include <render_platform/render/render_plugin.hpp>
#include <render_toolkit/visual/visual_config.hpp>

#include <gtest/gtest.h>

#include <memory>

namespace zirivirid::visual {
namespace {

namespace app = render_platform::app;
namespace rr = render_platform::render;
namespace tsd = tarquen_scene_descriptor;

constexpr std::size_t kTile = 32;
constexpr float kSh0 = 0.28209479177387814f;

/// A scene of a camera at the origin, looking down -Z, and a cloud 2 in front of it.
rararerud_core::model::Model scene() {
    tsd::World world;
    // The key "cloud" ties three places together: this asset, the splat's asset field below and
    // the handle map built in the test, which supplies the splats that are drawn.
    world.assets.gaussian_clouds["cloud"].source.path = "cloud.ply";
    tsd::visual::GaussianSplat splat;
    splat.asset = "cloud";
    splat.position = {0.0f, 0.0f, -2.0f};
    world.hierarchy.gaussian_splats.push_back(splat);
    tsd::visual::Camera camera;
    camera.name = "front";
    camera.fovy = 60.0f;
    camera.resolution_x = kTile;
    camera.resolution_y = kTile;
    world.hierarchy.cameras.push_back(camera);
    return rararerud::loader::SceneLoaderFromTsd{std::move(world)}.try_load();
}

/// Nine red splats in a square of side 0.4 around the origin.
splat_render::PlanarGaussian3d red_cloud() {
    splat_render::PlanarGaussian3d cloud;
    for (int i = 0; i < 9; ++i) {
        // The remainder picks the column and the quotient the row: i = 0 lands at (-0.2, -0.2) and
        // i = 5 at (0.2, 0).
        cloud.positions.emplace_back(0.2f * static_cast<float>(i % 3 - 1), 0.2f * static_cast<float>(i / 3 - 1), 0.0f);
        cloud.rotations.push_back(Eigen::Quaternionf::Identity());
        cloud.scales.push_back(Eigen::Vector3f::Constant(0.1f));
        cloud.opacities.push_back(0.99f);
        // A colour is stored as its offset from 0.5, divided by kSh0: 1 becomes about 1.77 and 0
        // about -1.77. Three values are added for each splat.
        for (const float c : {1.0f, 0.0f, 0.0f}) cloud.sh.push_back((c - 0.5f) / kSh0);
    }
    return cloud;
}

/// Red pixels of each world's tile of the camera's linearised Rgb output.
std::vector<std::size_t> red_pixels(const batch_render::readback::HostOutputs& host) {
    // GoogleTest's ASSERT macros need a void function, so this uses EXPECT and returns an empty
    // list, which the callers' size checks then catch.
    EXPECT_EQ(host.outputs.size(), 1u);
    if (host.outputs.empty()) return {};
    const auto& output = host.outputs[0];
    const auto values = output.values<float>();
    EXPECT_EQ(output.shape[3], 3u);
    std::vector<std::size_t> red(output.shape[0], 0);
    // Floats in one world's tile: 32 * 32 * 3 = 3072, so world 1 starts at index 3072.
    const std::size_t stride = output.shape[1] * output.shape[2] * 3;
    for (std::size_t w = 0; w < red.size(); ++w) {
        for (std::size_t p = 0; p < output.shape[1] * output.shape[2]; ++p) {
            const float* rgb = &values[w * stride + p * 3];
            // Green and blue must be low as well as red high, so white or grey pixels do not
            // count.
            red[w] += rgb[0] > 0.6f && rgb[1] < 0.25f && rgb[2] < 0.25f ? 1 : 0;
        }
    }
    return red;
}

TEST(BatchSplats, EachWorldsTileShowsItsOwnCopyOfTheScenesCloud) {
    const auto model = scene();
    render_platform::gpu::ContextOptions options;
    options.label = "batch-splats-test";
    options.validation = true;
    // Shared with the render plugin and held here too, because the validation messages are read
    // from it at the end.
    auto context = std::shared_ptr<render_platform::gpu::GpuContext>(render_platform::gpu::GpuContext::create(options));
    app::App application;
    application.add_plugins(app::AssetPlugin(), app::TransformPlugin(), app::VisibilityPlugin());
    rr::RenderPlugin render;
    render.context = context;
    application.add_plugins(std::move(render), gsrender::GaussianSplatRenderPlugin());
    batch_render::BatchRenderPlugin batch;
    batch.core.shard_count = 2;
    batch.core.shard_options = options;
    application.add_plugins(std::move(batch), batch_render::readback::HostReadbackPlugin());
    app::World& world = application.world();
    world.insert_resource(render_toolkit::visual::VisualConfig{});

    constexpr std::size_t kWorlds = 2;
    const auto assets = io::render::create_render_assets(model, world.resource<app::AssetServer>(), false, app::AssetPath{}, kWorlds);
    // The cloud is added to the assets by hand under the scene's key, so both worlds draw from the
    // same handle.
    const gsrender::SplatRenderHandles splats{
        {"cloud", world.resource_mut<app::Assets<splat_render::PlanarGaussian3d>>().bypass_change_detection().add(red_cloud())}};
    auto& images = world.resource_mut<app::Assets<rr::Image>>().bypass_change_detection();
    app::Commands commands = world.commands();
    VisualSystemParams params{commands, world.resource_mut<render_toolkit::visual::VisualConfig>().bypass_change_detection()};
    // Runs once for the model, while the instance visuals below are spawned once per world.
    spawn_model_visuals(params, model, assets, images, kWorlds, {});
    std::vector<app::Entity> scenes;
    for (std::size_t w = 0; w < kWorlds; ++w) {
        InstanceVisualParams instance;
        instance.world_index = w;
        instance.world_count = kWorlds;
        // Both scenes stand at the same place, so a cloud leaking into the other tile would not
        // show in the first counts. Hiding one cloud later is what brings it out.
        instance.scene_entity = world.spawn(app::Transform{}, app::Visibility::Inherited);
        spawn_instance_visuals(model, assets, splats, images, params, {}, instance);
        scenes.push_back(instance.scene_entity);
    }
    // Applies the spawn commands queued above; the visualizations checked next depend on it.
    world.flush();
    for (const app::Entity scene : scenes) ASSERT_EQ(world.get<scene::SceneVisualization>(scene)->splats.size(), 1u);
    for (int frame = 0; frame < 3; ++frame) application.update();
    const auto both = red_pixels(world.resource<batch_render::readback::HostOutputs>());
    ASSERT_EQ(both.size(), kWorlds);
    // At distance 2 the tile covers about 2.3 units over 32 pixels, so the 0.4 square of centres
    // spans some 5.5 pixels, and the splats' own size widens it.
    EXPECT_GT(both[0], 50u);
    EXPECT_GT(both[1], 50u);

    // World 1's cloud hidden: only its tile loses it.
    *world.get_mut<app::Visibility>(world.get<scene::SceneVisualization>(scenes[1])->splats[0]) = app::Visibility::Hidden;
    for (int frame = 0; frame < 2; ++frame) application.update();
    const auto one = red_pixels(world.resource<batch_render::readback::HostOutputs>());
    ASSERT_EQ(one.size(), kWorlds);
    // The first tile must match its earlier count exactly. Had world 1's cloud been drawn there
    // too, hiding it could change the number.
    EXPECT_EQ(one[0], both[0]);
    EXPECT_EQ(one[1], 0u);
    context->poll(true);
    // Read after the poll, so messages that have arrived by then are counted; the test expects
    // none.
    EXPECT_EQ(context->validation_messages(), std::vector<std::string>{});
}

}  // namespace
}  // namespace zirivirid::visual
