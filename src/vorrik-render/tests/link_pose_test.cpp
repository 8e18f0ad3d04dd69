/*
 * Applies pose and lidar commands straight to an app world, with no client or channel between,
 * then reads the transforms and the lidar resource back. The fixture spawns two scenes and keeps
 * its own table of their links, so a test can name a link by world and index. One flat pose list
 * covers both scenes, three poses to each.
 */
#include <vorrik_render/transform/pose_sync.hpp>

#include <zirivirid/visual/scene_visualization.hpp>

#include <render_platform/app/app.hpp>
#include <render_platform/app/transform.hpp>
#include <vorrik_log/testing/log_capture.hpp>

#include <gtest/gtest.h>

#include <vector>

namespace vorrik_render::transform {
namespace {

namespace rp = render_platform::app;

/// Two worlds of three links each, every link at the origin.
struct TwoWorlds : ::testing::Test {
    rp::App app;
    std::vector<std::vector<rp::Entity>> links;

    TwoWorlds() {
        for (int world = 0; world < 2; ++world) {
            zirivirid::scene::SceneVisualization visualization;
            for (int link = 0; link < 3; ++link) visualization.links.push_back(app.world().spawn(rp::Transform{}));
            // Copied before the visualization is moved into the world below; after that move its
            // own list can't be relied on.
            links.push_back(visualization.links);
            app.world().spawn(std::move(visualization));
        }
    }
    // Dereferences the lookup unchecked, so ask only for a link that still has its transform.
    float x_of(int world, int link) { return app.world().get<rp::Transform>(links[world][link])->translation.x(); }
};

/// Pose k at x = k, turned about z by 0.1 k.
std::vector<Pose> poses(int count) {
    std::vector<Pose> out;
    for (int k = 0; k < count; ++k) {
        const Eigen::Quaternionf turn(Eigen::AngleAxisf(0.1F * k, Eigen::Vector3f::UnitZ()));
        // The quaternion goes in with its scalar last, whereas Eigen's own four-number constructor
        // takes it first.
        out.push_back(Pose{float(k), 2.0F, 3.0F, turn.x(), turn.y(), turn.z(), turn.w()});
    }
    return out;
}

TEST_F(TwoWorlds, WorldKTakesPosesFromKTimesLinks) {
    UpdateLinkPoses(poses(6)).apply(app.world());
    for (int world = 0; world < 2; ++world) {
        for (int link = 0; link < 3; ++link) {
            const rp::Transform& moved = *app.world().get<rp::Transform>(links[world][link]);
            // World 1, link 2 takes pose 1 * 3 + 2 = 5, the last of the six.
            const int k = world * 3 + link;
            EXPECT_EQ(moved.translation, Eigen::Vector3f(float(k), 2.0F, 3.0F));
            EXPECT_NEAR(moved.rotation.angularDistance(Eigen::Quaternionf(Eigen::AngleAxisf(0.1F * k, Eigen::Vector3f::UnitZ()))), 0.0F, 1e-6F);
            // A pose carries no scale, so the one from spawning has to survive.
            EXPECT_EQ(moved.scale, Eigen::Vector3f::Ones());
        }
    }
}

TEST_F(TwoWorlds, AShortListStopsAtTheLastCompleteWorldAndMissingTransformsAreSkipped) {
    const vorrik_log::testing::LogCapture log("vorrik_render::transform");
    (void)app.world().remove<rp::Transform>(links[0][1]);
    // Five poses fill world 0 and leave two for world 1, one too few, so none of its links move.
    // The second pass must add no log message.
    UpdateLinkPoses(poses(5)).apply(app.world());
    UpdateLinkPoses(poses(5)).apply(app.world());
    // The link without a transform still uses up pose 1; link 2 gets pose 2, not a shifted one.
    EXPECT_EQ(x_of(0, 2), 2.0F);
    EXPECT_EQ(x_of(1, 0), 0.0F);
    EXPECT_EQ(x_of(1, 2), 0.0F);
    EXPECT_EQ(log.messages(), (std::vector<std::string>{"invalid entity",
                                                        "link pose list shorter than the link visuals; later scenes keep their poses"}));
}

TEST(LidarPoints, ClearAndCloudsReplaceWhatIsShown) {
    rp::App app;
    // The command needs the resource to be there already and throws instead of creating it.
    EXPECT_THROW(UpdateLidarPoints(LidarClear{}).apply(app.world()), vorrik_utils::Error);
    app.world().insert_resource(RenderLidarPoints{});
    LidarCloud cloud;
    cloud.lidar_index = 4;
    cloud.points = {{Eigen::Vector3f(1, 2, 3), 3.7F, true}};
    UpdateLidarPoints(LidarClouds{{cloud}, 2.0F, 30.0F, 7}).apply(app.world());
    // This reference is read again after the clear, so it relies on the resource staying in place
    // in the world.
    const auto& shown = app.world().resource<RenderLidarPoints>();
    ASSERT_EQ(shown.clouds.size(), 1U);
    EXPECT_EQ(shown.clouds[0].lidar_index, 4U);
    EXPECT_EQ(shown.clouds[0].points[0].value, 3.7F);
    EXPECT_EQ(shown.world_index, 7U);
    EXPECT_EQ(shown.point_size_override, std::optional<float>(2.0F));
    EXPECT_EQ(shown.color_distance_override, std::optional<float>(30.0F));
    UpdateLidarPoints(LidarClear{}).apply(app.world());
    EXPECT_TRUE(shown.clouds.empty());
    EXPECT_FALSE(shown.point_size_override.has_value());
    EXPECT_FALSE(shown.color_distance_override.has_value());
    EXPECT_EQ(shown.world_index, 0U);
}

}  // namespace
}  // namespace vorrik_render::transform
