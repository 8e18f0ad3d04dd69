// A real URDF arm spawned into many worlds and drawn by the batch world: one
// depth-only scene camera per world, each world's arm at its own joint
// angles, each block of the output the same as a one-world render.

#include <zirivirid/visual/visual.hpp>

#include <batch_render/host_readback.hpp>
#include <batch_render/plugin.hpp>
#include <batch_render/types.hpp>
#include <rararerud/loader.hpp>
#include <rararerud/plugins/camera.hpp>
#include <rararerud_hl/model/apparent.hpp>
#include <render_platform/app/app.hpp>
#include <render_platform/app/asset_plugin.hpp>
#include <render_platform/app/default_plugins.hpp>
#include <render_platform/render/render_plugin.hpp>
#include <render_platform/gpu/context.hpp>
#include <render_toolkit/visual/visual_config.hpp>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>

namespace zirivirid::visual {
namespace {

namespace app = render_platform::app;
namespace rr = render_platform::render;
namespace tsd = tarquen_scene_descriptor;
using rararerud_hl::model::apparent::ApparentModel;

constexpr std::size_t kTile = 32;

/// The robot of `urdf` with one world camera looking at it from the side, depth only.
rararerud_core::model::Model arm(const char* urdf = "robots/bravo7_description/urdf/bravo7_no_ee.urdf") {
    const std::filesystem::path file = std::filesystem::path(RARARERUD_ROBOTS_DATA_DIR) / urdf;
    tsd::World world = rararerud::loader::TsdLoaderFromFile{file}.try_load();
    tsd::visual::Camera camera;
    camera.name = "side";
    camera.depth_only = true;
    camera.fovy = 70.0f;
    camera.resolution_x = kTile;
    camera.resolution_y = kTile;
    world.hierarchy.cameras.push_back(camera);
    return rararerud::loader::SceneLoaderFromTsd{std::move(world)}.try_load();
}

/// Link poses relative to the instance root with every hinge of the arm at
/// `angle` times its joint's rank.
std::vector<app::Transform> arm_pose(const ApparentModel& apparent, float angle) {
    std::vector<app::Transform> poses;
    for (const auto& link : apparent.links) {
        Eigen::Quaternionf rotation = link.local_rotation;
        if (link.joints) {
            const auto& joint = apparent.joints[link.joints->first];
            if (joint.type_ == tsd::multibody::JointType::Revolute && joint.axis.norm() > 0.0f) {
                const float rank = static_cast<float>(link.joints->first + 1);
                rotation = rotation * Eigen::Quaternionf(Eigen::AngleAxisf(angle * rank, joint.axis.normalized()));
            }
        }
        app::Transform local = app::Transform::from_translation(link.local_translation);
        local.rotation = rotation;
        if (!link.parent) {
            poses.push_back(local);
            continue;
        }
        const app::Transform& parent = poses[*link.parent];
        app::Transform pose = app::Transform::from_translation(parent.translation + parent.rotation * local.translation);
        pose.rotation = parent.rotation * local.rotation;
        poses.push_back(pose);
    }
    return poses;
}

/// An output copied out of the read-back memory: depths, or segmentation ids.
template <class T>
struct Output {
    std::array<std::size_t, 4> shape{0, 0, 0, 0};
    std::vector<T> values;

    std::span<const T> block(std::size_t w) const {
        const std::size_t stride = shape[1] * shape[2] * shape[3];
        return std::span<const T>(values).subspan(w * stride, stride);
    }
};

/// Draws `angles.size()` worlds of `model` through the batch world and
/// returns the output of its camera, (worlds, tile, tile, channels), in
/// `mode` when given. The worlds share one place: the batch world keeps them
/// apart.
template <class T = float>
Output<T> draw(const rararerud_core::model::Model& model, const std::vector<float>& angles,
               std::optional<batch_render::types::BatchRenderMode> mode = std::nullopt) {
    render_platform::gpu::ContextOptions options;
    options.label = "visual-batch-test";
    options.validation = true;
    auto context = std::shared_ptr<render_platform::gpu::GpuContext>(render_platform::gpu::GpuContext::create(options));
    app::App application;
    application.add_plugins(app::AssetPlugin(), app::TransformPlugin(), app::VisibilityPlugin());
    rr::RenderPlugin render;
    render.context = context;
    application.add_plugins(std::move(render));
    batch_render::BatchRenderPlugin batch;
    batch.core.shard_count = 1;
    application.add_plugins(std::move(batch), batch_render::readback::HostReadbackPlugin());
    app::World& world = application.world();
    world.insert_resource(render_toolkit::visual::VisualConfig{});

    const std::size_t count = angles.size();
    const auto assets = io::render::create_render_assets(model, world.resource<app::AssetServer>(), false, app::AssetPath{},
                                                         static_cast<std::uint32_t>(count));
    auto& images = world.resource_mut<app::Assets<rr::Image>>().bypass_change_detection();
    app::Commands commands = world.commands();
    VisualSystemParams params{commands, world.resource_mut<render_toolkit::visual::VisualConfig>().bypass_change_detection()};
    spawn_model_visuals(params, model, assets, images, count, {});
    std::vector<app::Entity> scenes;
    for (std::size_t w = 0; w < count; ++w) {
        InstanceVisualParams instance;
        instance.world_index = w;
        instance.world_count = count;
        instance.scene_entity = world.spawn(app::Transform{}, app::Visibility::Inherited);
        spawn_instance_visuals(model, assets, {}, images, params, {}, instance);
        scenes.push_back(instance.scene_entity);
    }
    world.flush();

    const auto& apparent = model.components().get<ApparentModel>();
    // Side on to the straight arm's link origins, far enough to hold them all.
    Eigen::AlignedBox3f reach;
    for (const auto& pose : arm_pose(apparent, 0.0f)) reach.extend(pose.translation);
    const float distance = std::max(0.3f, 1.2f * reach.sizes().norm());
    app::Transform side = app::Transform::from_translation(reach.center() + Eigen::Vector3f(distance, 0, 0));
    Eigen::Matrix3f axes;
    axes.col(0) = Eigen::Vector3f::UnitY();
    axes.col(1) = Eigen::Vector3f::UnitZ();
    axes.col(2) = Eigen::Vector3f::UnitX();
    side.rotation = Eigen::Quaternionf(axes);
    for (std::size_t w = 0; w < count; ++w) {
        const auto& visualization = *world.get<scene::SceneVisualization>(scenes[w]);
        const auto poses = arm_pose(apparent, angles[w]);
        for (std::size_t l = 0; l < poses.size(); ++l) *world.get_mut<app::Transform>(visualization.links[l]) = poses[l];
        *world.get_mut<app::Transform>(visualization.cameras.at(0)) = side;
        if (mode) world.get_mut<batch_render::types::BatchableCamera>(visualization.cameras.at(0))->mode = *mode;
    }
    for (int frame = 0; frame < 4; ++frame) application.update();
    context->poll(true);
    EXPECT_EQ(context->validation_messages(), std::vector<std::string>{});
    const auto& host = world.resource<batch_render::readback::HostOutputs>();
    EXPECT_EQ(host.outputs.size(), 1u);
    if (host.outputs.empty()) return {};
    const auto values = host.outputs[0].values<T>();
    return {host.outputs[0].shape, std::vector<T>(values.begin(), values.end())};
}

TEST(VisualBatch, EveryWorldOfAnArmDrawsItsOwnPoseAsAOneWorldRenderDoes) {
    const auto model = arm();
    constexpr std::size_t kWorlds = 64;
    std::vector<float> angles;
    for (std::size_t w = 0; w < kWorlds; ++w) angles.push_back(-0.8f + 1.6f * static_cast<float>(w) / (kWorlds - 1));
    const auto batch = draw(model, angles);
    ASSERT_EQ(batch.shape, (std::array<std::size_t, 4>{kWorlds, kTile, kTile, 1}));

    std::size_t covered = 0;
    for (const float depth : batch.block(0)) covered += std::isfinite(depth) ? 1 : 0;
    EXPECT_GT(covered, kTile * kTile / 10) << "the arm is in view";
    for (std::size_t w = 1; w < kWorlds; ++w) {
        const auto a = batch.block(w - 1), b = batch.block(w);
        EXPECT_FALSE(std::equal(a.begin(), a.end(), b.begin())) << "worlds " << w - 1 << " and " << w << " look the same";
    }
    // Every block has the one-world render's silhouette; tile 0 is drawn
    // exactly as it. Elsewhere the rasteriser rounds the tile's offset into
    // the interpolation, and depths move in their last bits.
    for (std::size_t w = 0; w < kWorlds; w += 9) {
        SCOPED_TRACE(w);
        const auto single = draw(model, {angles[w]});
        ASSERT_EQ(single.shape, (std::array<std::size_t, 4>{1, kTile, kTile, 1}));
        const auto expected = single.block(0), got = batch.block(w);
        std::size_t flipped = 0, moved = 0;
        float worst = 0.0f;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            const bool seen = std::isfinite(expected[i]);
            if (seen != std::isfinite(got[i])) {
                ++flipped;
            } else if (seen && expected[i] != got[i]) {
                ++moved;
                worst = std::max(worst, std::abs(expected[i] - got[i]) / expected[i]);
            }
        }
        EXPECT_EQ(flipped, 0u);
        if (w == 0) {
            EXPECT_EQ(moved, 0u);
        }
        EXPECT_LE(worst, 2e-5f);
    }
}

// The URDF reader puts every collision geometry in group 3; the default batch
// shows the visuals alone, so each link of the panda is one object.
TEST(VisualBatch, ThePandasSegmentationHasOneIdPerLink) {
    const auto model = arm("robots/panda_description/urdf/panda.urdf");
    const auto ids = draw<std::uint32_t>(model, {0.0f}, batch_render::types::BatchRenderMode::Segmentation);
    ASSERT_EQ(ids.shape, (std::array<std::size_t, 4>{1, kTile, kTile, 1}));
    std::map<std::uint32_t, std::size_t> pixels;
    for (const std::uint32_t id : ids.block(0)) ++pixels[id];
    const std::size_t links = model.components().get<ApparentModel>().links.size();
    EXPECT_GE(pixels.size(), 4u) << "the arm is in view";
    EXPECT_LE(pixels.size(), links + 1) << "one id per link beside the background";
}

}  // namespace
}  // namespace zirivirid::visual
