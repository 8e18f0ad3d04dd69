/*
 * Follows simulated world states to the render side: poses are gathered from the simulation,
 * packed into a frame of commands, and applied to the entities that stand for links and cameras.
 * One fixture supplies two posed worlds, and the tests look at the path at successive points: the
 * gathered list, the commands a recording service receives, and the transforms in a real headless
 * service. The order of worlds, links and commands is what ties the points together, since the
 * poses carry no names.
 */
#include "client_fixture.hpp"

#include <vorrik_render/camera/scene_camera_sync.hpp>
#include <vorrik_render/client_slots.hpp>
#include <vorrik_render/transform/pose_sync.hpp>

#include <zirivirid/visual/scene_visualization.hpp>

#include <rararerud/asset/loader.hpp>
#include <rararerud/compiler.hpp>
#include <rararerud/rararerud.hpp>
#include <render_platform/app/app.hpp>
#include <render_platform/app/transform.hpp>
#include <test_support/world_scene.hpp>

#include <gtest/gtest.h>

namespace vorrik_render::testing {
namespace {

namespace rp = render_platform::app;
namespace ht = rararerud_hl::testing;

/// Two worlds of three mocap links, the last at z = 1; world w's first
/// link stands at x = w + 1.
struct TwoSimulatedWorlds : ::testing::Test {
    // Owns the model and both instance states. What `selected` returns points into it.
    rararerud::rararerud::RarareRud sim;

    TwoSimulatedWorlds() {
        std::vector<tarquen_scene_descriptor::multibody::Body> bodies;
        for (int l = 0; l < 3; ++l) {
            const std::string name = "link" + std::to_string(l);
            bodies.push_back(ht::body(ht::with_sphere(ht::at(ht::link(name), {0, 0, 0.5F * l}), name + "_ball"), true));
        }
        (void)sim.set_model(rararerud::compiler::compile_tsd(ht::world_of(std::move(bodies)), rararerud::asset::Loader{{}}));
        // The viewer is built on the stored model, so the model has to be set first.
        const rararerud_hl::model::viewer::SceneTreeViewer viewer(*sim.model());
        for (int w = 0; w < 2; ++w) {
            const std::size_t index = sim.alloc_instance();
            rararerud_hl::model::link::Pose pose;
            pose.translation = Eigen::Vector3f(float(w + 1), 0, 0);
            // Writes only the first link, straight into this world's state. The other two keep the
            // heights given by the model, 0.5 and 1.
            viewer.link(0).set_pose_unchecked(sim.instances.items[index].state, pose);
        }
        // Runs after both worlds are posed, so that the link poses read by the tests include the
        // placement of the first link.
        sim.forward_kinematics();
    }
    // Selects both worlds, world 0 first. The result borrows the model and states from `sim`, so
    // it must not outlive the fixture, nor a change that moves the instances.
    client::RenderApp::SceneWorlds selected(bool scales) {
        return {&*sim.model(), {&sim.instances.items[0].state, &sim.instances.items[1].state}, scales};
    }
};

TEST_F(TwoSimulatedWorlds, LinkPosesAreWorldMajorInLinkOrder) {
    const std::vector<transform::Pose> poses = transform::get_link_poses(*sim.model(), selected(false).worlds);
    const std::size_t links = rararerud_hl::model::viewer::SceneTreeViewer(*sim.model()).apparent().links.size();
    ASSERT_EQ(poses.size(), 2 * links);
    for (int w = 0; w < 2; ++w) {
        // World w's links start at w * links. With three links, world 1 starts at index 3 and its
        // last link is index 5. In a pose, entries 0 to 2 are the position and entry 6 is the
        // quaternion's w, 1 for no rotation.
        EXPECT_FLOAT_EQ(poses[w * links][0], float(w + 1));
        EXPECT_FLOAT_EQ(poses[w * links + links - 1][2], 1.0F);
        EXPECT_FLOAT_EQ(poses[w * links][6], 1.0F);
    }
}

TEST_F(TwoSimulatedWorlds, ASceneSyncSendsPosesCamerasAndScalesInOrder) {
    auto received = std::make_shared<Received>();
    auto app = client::RenderApp::start_with(headless_options(), recording_service(received), quick_waits());
    app.sync_inner(selected(false), false);
    app.sync_inner(selected(true), false);
    // Both frames must have arrived before the lock is taken, or frames[1] might not exist yet.
    ASSERT_TRUE(received->wait_for(2));
    const std::lock_guard lock(received->mutex);
    const auto& plain = received->frames[0]->commands;
    // The gizmo list goes first, before the transforms.
    ASSERT_EQ(plain.size(), 4U);
    EXPECT_NE(dynamic_cast<gizmos::GizmosCommands*>(plain[0].get()), nullptr);
    EXPECT_NE(dynamic_cast<transform::UpdateLinkPoses*>(plain[1].get()), nullptr);
    EXPECT_NE(dynamic_cast<camera::SyncSceneCameraPoseToVisual*>(plain[2].get()), nullptr);
    EXPECT_NE(dynamic_cast<transform::UpdateLidarPoints*>(plain[3].get()), nullptr);
    const auto& scaled = received->frames[1]->commands;
    // The scales go between the cameras and the lidar points, at index 3, so a frame with scales
    // has five commands and the first three keep their places.
    ASSERT_EQ(scaled.size(), 5U);
    const auto* scales = dynamic_cast<transform::UpdateGeomVisualScales*>(scaled[3].get());
    ASSERT_NE(scales, nullptr);
    // Two entries for the two selected worlds.
    EXPECT_EQ(scales->sizes.size(), 2U);
}

TEST_F(TwoSimulatedWorlds, TheServiceLinkVisualsFollowTheirWorlds) {
    auto app = real_headless();
    // Shared by both probes and the test, so the entities made in the first probe can be found
    // again in the second.
    auto links = std::make_shared<std::vector<std::vector<rp::Entity>>>();
    (void)probe<bool>(app, [links](rp::World& world) {
        for (int scene = 0; scene < 2; ++scene) {
            zirivirid::scene::SceneVisualization visualization;
            for (int l = 0; l < 3; ++l) visualization.links.push_back(world.spawn(rp::Transform{}));
            // The list is copied before the visualization is moved into the world.
            links->push_back(visualization.links);
            world.spawn(std::move(visualization));
        }
        return true;
    });
    app.sync_inner(selected(false), false);
    const auto placed = probe<std::vector<float>>(app, [links](rp::World& world) {
        std::vector<float> out;
        for (const auto& scene : *links) {
            for (const rp::Entity link : scene) {
                const Eigen::Vector3f& at = world.get<rp::Transform>(link)->translation;
                out.push_back(at.x());
                out.push_back(at.z());
            }
        }
        return out;
    });
    // Pairs of x and z, scene by scene. World 0 gives (1, 0), (0, 0.5), (0, 1); world 1 differs
    // only in its first link, at x = 2.
    EXPECT_EQ(placed, (std::vector<float>{1, 0, 0, 0.5F, 0, 1, 2, 0, 0, 0.5F, 0, 1}));
}

TEST_F(TwoSimulatedWorlds, ALaunchOnTheServiceSpawnsItsScenesWhoseLinksFollowTheWorlds) {
    auto app = real_headless();
    // The launch gets its own clone, because the simulation still needs its model for the sync
    // below.
    load_model::RenderLaunchSettings settings{.model = sim.model()->clone()};
    settings.repeat = 2;
    app.launch(std::move(settings));
    app.sync_inner(selected(false), false);
    const auto placed = probe<std::vector<float>>(app, [](rp::World& world) {
        std::vector<float> out;
        // The scenes were spawned by the launch, so they are found by query and not through
        // entities kept by the test.
        for (const auto& visualization : world.query<const zirivirid::scene::SceneVisualization>()) {
            for (const rp::Entity link : visualization.links) {
                const Eigen::Vector3f& at = world.get<rp::Transform>(link)->translation;
                out.push_back(at.x());
                out.push_back(at.z());
            }
        }
        return out;
    });
    EXPECT_EQ(placed, (std::vector<float>{1, 0, 0, 0.5F, 0, 1, 2, 0, 0, 0.5F, 0, 1}));
}

TEST(SceneCameras, EachSceneTakesTheNextPosesAndALeftoverIsIgnored) {
    rp::App app;
    std::vector<std::vector<rp::Entity>> cameras;
    for (int scene = 0; scene < 2; ++scene) {
        zirivirid::scene::SceneVisualization visualization;
        for (int c = 0; c < 2; ++c) visualization.cameras.push_back(app.world().spawn(rp::Transform{}));
        cameras.push_back(visualization.cameras);
        app.world().spawn(std::move(visualization));
    }
    std::vector<transform::Pose> poses;
    // Three poses for four cameras, told apart by x = 1, 2 and 3.
    for (int k = 0; k < 3; ++k) poses.push_back(transform::Pose{float(k + 1), 0, 0, 0, 0, 0, 1});
    camera::SyncSceneCameraPoseToVisual(poses).apply(app.world());
    const auto x = [&](int scene, int c) { return app.world().get<rp::Transform>(cameras[scene][c])->translation.x(); };
    EXPECT_EQ(x(0, 0), 1.0F);
    EXPECT_EQ(x(0, 1), 2.0F);
    EXPECT_EQ(x(1, 0), 3.0F);
    // Scene 0 took poses 1 and 2 and scene 1 took pose 3, so nothing was left for its second
    // camera, which keeps the x = 0 it was spawned with.
    EXPECT_EQ(x(1, 1), 0.0F);
}

}  // namespace
}  // namespace vorrik_render::testing
