/*
 * Checks that scene visuals assembled by hand take on the poses of the simulated worlds they
 * follow, and that mismatched ones are reported and left alone. Each test installs a compiled
 * model, spawns entities at a far-off placeholder position, runs frames through the fixture and
 * compares their transforms with the physics state. The entity lists in a scene's visualization
 * are matched to links and camera poses by position, so their length and order matter.
 */
#include "test_support/simulator/app_fixture.hpp"

#include <zirivirid/scene/scene_plugin.hpp>
#include <zirivirid/update/simulate.hpp>
#include <zirivirid/update/sync_visuals.hpp>
#include <zirivirid/visual/scene_visualization.hpp>

#include <rararerud/plugins/camera.hpp>
#include <rararerud_core/model/options.hpp>
#include <rararerud_hl/model/viewer.hpp>
#include <render_platform/app/transform.hpp>
#include <test_support/world_scene.hpp>
#include <vorrik_log/testing/log_capture.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace zirivirid::testing {
namespace {

using scene::SceneVisualization;
using scene::SyncSceneVisualFromPhysics;
using rararerud_hl::model::viewer::SceneTreeViewer;

// Takes the smaller of the two sizes as the number of link entities a scene needs; the
// broken-scene test shows that one fewer is refused.
std::size_t link_count(const rararerud_core::model::Model& model) {
    const SceneTreeViewer viewer(model);
    return std::min(viewer.apparent().links.size(), viewer.apparent().link_low_maps.size());
}

/// A scene root following world `world`, with `links` link and `cameras`
/// camera entities placed far from any pose.
rp::Entity hand_made_scene(rp::World& world, std::size_t index, std::size_t links, std::size_t cameras) {
    SceneVisualization visualization;
    // The position 100 doubles as a marker: an entity still at x = 100 after a frame has not been
    // synced.
    const rp::Transform away = rp::Transform::from_xyz(100, 100, 100);
    for (std::size_t i = 0; i < links; ++i) visualization.links.push_back(world.spawn(away));
    for (std::size_t i = 0; i < cameras; ++i) visualization.cameras.push_back(world.spawn(away));
    return world.spawn(SyncSceneVisualFromPhysics{index}, std::move(visualization));
}

// The scene must carry the component, since the lookup is dereferenced unchecked. The tests look
// it up again instead of holding the reference across frames.
const SceneVisualization& visualization_of(rp::World& world, rp::Entity scene) {
    return *world.get<SceneVisualization>(scene);
}

rp::Transform transform_of(rp::World& world, rp::Entity entity) { return *world.get<rp::Transform>(entity); }

tsd::World pendulum_with_cameras() {
    tsd::World world = pendulum_world();
    tsd::visual::Camera first;
    first.name = "c0";
    first.position = {1, 2, 3};
    tsd::visual::Camera second;
    second.name = "c1";
    second.position = {-1, 0, 2};
    world.hierarchy.cameras = {first, second};
    return world;
}

TEST(SyncVisuals, DroppedBoxLandsOnTimeInEveryWorldAndItsVisualFollows) {
    using namespace rararerud_hl::testing;
    constexpr float kHalf = 0.1f;
    constexpr float kDrop = 1.0f;
    constexpr std::size_t kWorlds = 8;
    // The box's centre starts at z = 1.0 + 0.1 = 1.1, so its bottom has exactly kDrop = 1.0 to
    // fall.
    tsd::World scene = world_of({body(with_geom(link("ground"), geom(ShapeType::Plane, {5, 5, 0.1f}))),
                                 free_body(with_geom(at(massive(link("box"), 1.0f, Eigen::Vector3f::Constant(0.01f)),
                                                        {0, 0, kDrop + kHalf}),
                                                     geom(ShapeType::Box, {kHalf, kHalf, kHalf})))});
    scene.simulate_option.gravity = std::array{0.0f, 0.0f, -9.81f};
    TestApp test;
    test.install(compile(std::move(scene)), kWorlds);
    const float dt = test.sim().model()->components().get<rararerud_core::model::options::Options>().timestep;
    // Each frame must last one simulation step, because the landing time is worked out from the
    // frame number. Rounding absorbs the float error: 0.002f seconds becomes 2000000 ns.
    const std::chrono::nanoseconds step(std::llround(static_cast<double>(dt) * 1e9));
    const std::size_t links = link_count(*test.sim().model());
    std::vector<rp::Entity> scenes;
    for (std::size_t w = 0; w < kWorlds; ++w) scenes.push_back(hand_made_scene(test.app.world(), w, links, 0));
    const SceneTreeViewer viewer(*test.sim().model());
    const std::size_t box = viewer.get_link_by_name("box").index();

    // Minus one means not landed yet; it keeps later frames from overwriting the first contact,
    // and a world that never lands fails the time check.
    std::vector<float> landed(kWorlds, -1.0f);
    std::vector<float> resting(kWorlds, 0.0f);
    for (int frame = 1; frame < 400; ++frame) {
        test.frame(step);
        for (std::size_t w = 0; w < kWorlds; ++w) {
            const rp::Transform visual = transform_of(test.app.world(), visualization_of(test.app.world(), scenes[w]).links[box]);
            const auto pose = viewer.link(box).get_pose(test.world(w).state);
            // Compared exactly, without a tolerance: the visual has to hold the same floats as the
            // physics pose of the same frame.
            ASSERT_EQ(visual.translation, pose.translation) << "frame " << frame;
            ASSERT_EQ(visual.rotation.coeffs(), pose.rotation.coeffs());
            // Landed: the step in which the box's bottom reaches the ground
            // (within a millimetre) began at `landed`.
            if (landed[w] < 0.0f && visual.translation.z() <= kHalf + 1e-3f) {
                landed[w] = static_cast<float>(frame - 1) * dt;
            }
            // Overwritten every frame, so after the loop it holds the height of the last one.
            resting[w] = visual.translation.z();
        }
    }
    // Free fall from rest gives sqrt(2 * 1.0 / 9.81), about 0.452 s, and one timestep of error is
    // allowed. The 399 frames have to cover that time.
    const float analytic = std::sqrt(2.0f * kDrop / 9.81f);
    for (std::size_t w = 0; w < kWorlds; ++w) {
        EXPECT_NEAR(landed[w], analytic, dt) << "world " << w;
        EXPECT_NEAR(resting[w], kHalf, 0.01f) << "resting on the ground";
    }
}

// Zero link entities is accepted even though the model has links, whereas a partly filled list is
// an error in the next test.
TEST(SyncVisuals, ScenesWithoutLinkEntitiesSyncOnlyTheirCamerasAndAMissingCameraIsAWarning) {
    vorrik_log::testing::LogCapture log(update::kLogTarget);
    TestApp test;
    test.install(compile(pendulum_with_cameras()), 1);
    rp::World& world = test.app.world();
    const rp::Entity scene = hand_made_scene(world, 0, 0, 2);
    // The id is copied before the despawn because the expected message names it. The visualization
    // still lists the dead entity, which keeps the second camera at index 1.
    const rp::Entity gone = visualization_of(world, scene).cameras[0];
    world.despawn(gone);
    test.frame(kStep);

    const auto& poses = test.world(0).state.components.get<rararerud::plugins::camera::CameraData>().poses;
    const rp::Transform second = transform_of(world, visualization_of(world, scene).cameras[1]);
    EXPECT_EQ(second.translation, poses[1].position);
    EXPECT_EQ(second.rotation.coeffs(), poses[1].rotation.coeffs());
    // The message text is only checked when the capture could be installed; the transform checks
    // above hold either way.
    if (log.installed()) {
        EXPECT_EQ(log.messages(), std::vector<std::string>{"Camera entity " + rp::debug_string(gone) + " not found"});
    }
}

TEST(SyncVisuals, AHandBrokenSceneIsLoggedAndSkippedWhileTheOthersSync) {
    TestApp test;
    test.install(compile(pendulum_with_cameras()), 2);
    const std::size_t links = link_count(*test.sim().model());
    rp::World& world = test.app.world();
    // Each row breaks one thing: a world index of 5 where two worlds exist, one link entity too
    // few, or one camera entity for two poses.
    const struct {
        std::size_t world, links, cameras;
        std::string words;
    } broken[] = {
        {5, links, 2, "follows world 5 of 2"},
        {1, links - 1, 2, "link entities for"},
        {1, links, 1, "1 camera entities for 2 camera poses"},
    };
    for (const auto& c : broken) {
        // A new capture for each row, so that the first message belongs to this row's frame.
        vorrik_log::testing::LogCapture log(update::kLogTarget);
        const rp::Entity good = hand_made_scene(world, 0, links, 2);
        const rp::Entity bad = hand_made_scene(world, c.world, c.links, c.cameras);
        test.frame(kStep);
        // Looking at the last link and the last camera shows that the sync reached the end of both
        // lists.
        EXPECT_NE(transform_of(world, visualization_of(world, good).links.back()).translation.x(), 100.0f) << c.words;
        EXPECT_NE(transform_of(world, visualization_of(world, good).cameras.back()).translation.x(), 100.0f) << c.words;
        // In these rows the cameras themselves are complete, yet they must stay put: a bad world
        // index or link count stops the whole scene.
        if (c.cameras == 2) {
            EXPECT_EQ(transform_of(world, visualization_of(world, bad).cameras.back()).translation.x(), 100.0f) << c.words;
        }
        if (log.installed()) {
            ASSERT_FALSE(log.messages().empty()) << c.words;
            EXPECT_NE(log.messages()[0].find(c.words), std::string::npos) << log.messages()[0];
        }
        // Both scenes go before the next row; a leftover broken one would be synced again and log
        // its own message first.
        world.despawn(good);
        world.despawn(bad);
    }
}

}  // namespace
}  // namespace zirivirid::testing
