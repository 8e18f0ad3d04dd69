/*
 * Checks how Gaussian splats get from a compiled scene into the render world. Cloud paths are
 * resolved by a plain function, while spawning and camera ordering run in an app with the default
 * plugins and the splat plugin. Spawning only records commands, so its results can be read once
 * the queue has been applied. Camera orders are assigned during an app update, so that test
 * alternates between changing components, updating and reading the orders back.
 */
#include <zirivirid/gsrender/gsrender.hpp>

#include <render_platform/app/app.hpp>
#include <render_platform/app/default_plugins.hpp>
#include <render_platform/app/hierarchy.hpp>
#include <render_platform/app/render_layers.hpp>
#include <render_platform/app/transform.hpp>
#include <render_toolkit/spawn/camera.hpp>
#include <vorrik_log/testing/log_capture.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zirivirid::gsrender {
namespace {

namespace rp = render_platform::app;
namespace rr = render_platform::render;
using Entry = rararerud::plugins::gaussian_splat::model::GaussianSplatModel::Entry;

TEST(GaussianSplatHooks, CloudPathsJoinTheSceneFolderOnItsSource) {
    const rp::AssetPath room = rp::AssetPath(std::filesystem::path("scenes/room")).with_source(rp::AssetSourceId("rec"));
    const struct {
        std::filesystem::path cloud;
        rp::AssetPath base;
        std::string expected;
    } cases[] = {
        {"../clouds/a.ply", room, "rec://scenes/clouds/a.ply"},
        {"/data/./x/../b.gcloud", room, "rec:///data/b.gcloud"},
        {"c.ply", rp::AssetPath(std::filesystem::path()), "c.ply"},
    };
    for (const auto& c : cases) {
        const rp::AssetPath path = imp::cloud_asset_path(c.cloud, c.base);
        EXPECT_EQ(path.to_string(), c.expected) << c.cloud;
        EXPECT_FALSE(path.label().has_value());
    }
}

TEST(GaussianSplatHooks, SplatsSpawnUnderTheirLinksOnTheirWorldsLayerAndOneWithoutHandleIsSkipped) {
    // Created before the spawn so that it catches the message about the skipped splat.
    const vorrik_log::testing::LogCapture log(kLogTarget);
    rp::App app;
    app.add_plugins(rp::DefaultPlugins(), GaussianSplatRenderPlugin());
    rp::World& world = app.world();
    // Holds a and b only; the splat that asks for "gone" finds nothing here.
    const SplatRenderHandles handles{{"a", world.resource<rp::AssetServer>().load<PlanarGaussian3d>("a.ply")},
                                     {"b", world.resource<rp::AssetServer>().load<PlanarGaussian3d>("b.ply")}};
    const std::vector<rp::Entity> links{world.spawn(), world.spawn()};
    const rp::Entity root = world.spawn();
    std::vector<Entry> splats(3);
    // An index into links, so this splat hangs under links[1]. The other two set no link and go to
    // the root.
    splats[0].link = 1;
    splats[0].splat.name = "arm";
    splats[0].splat.asset = "a";
    splats[0].splat.group = 2;
    splats[0].splat.position = {1, 2, 3};
    splats[0].splat.scale = {2, 2, 2};
    splats[0].splat.opacity = 0.25f;
    splats[0].splat.splat_scale = 3;
    splats[1].splat.asset = "gone";
    splats[2].splat.asset = "b";

    rp::CommandQueue queue;
    rp::Commands commands(queue, world);
    const std::vector<rp::Entity> spawned = imp::spawn_gaussian_splats(commands, splats, handles, links, root, 1);
    // The spawned entities carry their components in the world only after this, so the checks have
    // to follow it.
    world.apply_commands(queue);

    // The skipped splat leaves no gap: spawned[1] belongs to splats[2].
    ASSERT_EQ(spawned.size(), 2u);
    // The group is added to the layer: group 2 lands on 8 + 2 = 10, and the splat without a group
    // on 8. A splat without a name is called after its asset.
    const struct {
        rp::Entity parent;
        std::size_t layer;
        const char* name;
        const char* asset;
    } expected[] = {{links[1], 8 + 2, "arm", "a"}, {root, 8, "Gaussian Splat b", "b"}};
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(expected[i].name);
        const rp::Entity splat = spawned[i];
        EXPECT_EQ(world.get<rp::Parent>(splat)->get(), expected[i].parent);
        EXPECT_EQ(*world.get<rp::RenderLayers>(splat), rp::RenderLayers::layer(expected[i].layer));
        EXPECT_EQ(world.get<rp::Name>(splat)->value, expected[i].name);
        EXPECT_EQ(world.get<render_toolkit::spawn::camera::WorldId>(splat)->value, 1u);
        EXPECT_EQ(world.get<PlanarGaussian3dHandle>(splat)->handle, handles.at(expected[i].asset));
        EXPECT_EQ(*world.get<rp::Visibility>(splat), rp::Visibility::Inherited);
    }
    // Starts from the defaults, so the comparison also shows that no other setting was changed.
    CloudSettings arm;
    arm.global_opacity = 0.25f;
    arm.global_scale = 3;
    EXPECT_EQ(*world.get<CloudSettings>(spawned[0]), arm);
    const rp::Transform& pose = *world.get<rp::Transform>(spawned[0]);
    EXPECT_EQ(pose.translation, Eigen::Vector3f(1, 2, 3));
    EXPECT_EQ(pose.scale, Eigen::Vector3f(2, 2, 2));
    EXPECT_EQ(log.messages(), (std::vector<std::string>{"Gaussian splat asset 'gone' was compiled but has no render handle."}));
}

TEST(GaussianSplatHooks, SplatCamerasTakeTheirEntityOrderWhenTheirSetChanges) {
    rp::App app;
    app.add_plugins(rp::DefaultPlugins(), GaussianSplatRenderPlugin());
    rp::World& world = app.world();
    const auto camera = [](std::int32_t order) {
        rr::Camera out;
        out.order = order;
        return out;
    };
    // Both start with the same order, so only their entity order can separate them.
    const rp::Entity a = world.spawn(camera(5), GaussianCamera{});
    const rp::Entity b = world.spawn(camera(5), GaussianCamera{});
    // Already sorted for index 2, the place it is about to get, so the update has no reason to ask
    // for a new sort.
    const rp::Entity c = world.spawn(camera(9), GaussianCamera{}, GaussianCameraSort{2, false});
    // Has no GaussianCamera, so its order must stay 7 through every update.
    const rp::Entity plain = world.spawn(camera(7));
    // The expected orders 0, 1, 2 hold only if the entities compare in the order they were
    // spawned.
    ASSERT_TRUE(a < b && b < c);
    const auto orders = [&] {
        return std::vector<std::int32_t>{world.get<rr::Camera>(a)->order, world.get<rr::Camera>(b)->order,
                                         world.get<rr::Camera>(c)->order, world.get<rr::Camera>(plain)->order};
    };
    app.update();
    EXPECT_EQ(orders(), (std::vector<std::int32_t>{0, 1, 2, 7}));
    EXPECT_FALSE(world.get<GaussianCameraSort>(c)->resort) << "its index was already 2";

    // No camera gained or lost the component: orders set elsewhere stay.
    world.get_mut<rr::Camera>(c)->order = 40;
    app.update();
    EXPECT_EQ(orders(), (std::vector<std::int32_t>{0, 1, 40, 7}));

    // With b gone the set has changed, so orders are assigned again: c moves from index 2 to 1,
    // its order of 40 is overwritten, and the changed index asks for a new sort.
    world.remove<GaussianCamera>(b);
    app.update();
    EXPECT_EQ(world.get<rr::Camera>(c)->order, 1);
    EXPECT_EQ(world.get<GaussianCameraSort>(c)->camera_index, 1u);
    EXPECT_TRUE(world.get<GaussianCameraSort>(c)->resort);
}

}  // namespace
}  // namespace zirivirid::gsrender
