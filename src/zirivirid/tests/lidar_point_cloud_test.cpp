// Lidar scans shown as point clouds: the clouds of a lidar in a box room,
// the colour ramp and sizes, and the cloud entities kept per scene.

#include "test_support/simulator/app_fixture.hpp"

#include <zirivirid/lidar_point_cloud/lidar_point_cloud.hpp>
#include <zirivirid/render/render_world.hpp>
#include <zirivirid/visual/scene_visualization.hpp>

#include <rararerud_sensors/low/batch/raycast.hpp>
#include <rararerud_sensors/low/data.hpp>
#include <rararerud_sensors/low/model.hpp>
#include <render_platform/app/hierarchy.hpp>
#include <render_platform/app/render_layers.hpp>
#include <test_support/lidar_room.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>

namespace zirivirid::lidar_point_cloud {
namespace {

using point_render::point_cloud::PointCloud;
using testing::TestApp;
namespace rp = render_platform::app;
namespace low = rararerud_sensors::low;

// A closed room of inner half sizes 2, 3 and 1.5 around the origin and a
// lidar off its centre.
const Eigen::Vector3f kHalf(2.0f, 3.0f, 1.5f);
// Off centre, so opposite walls lie at different distances: along x the eye is 1.7 from one wall
// and 2.3 from the other, and a mirrored beam would show.
const Eigen::Vector3f kEye(0.3f, -0.2f, 0.1f);

rararerud_core::model::Model room() {
    // Six by three gives the 18 beams that the tests count. The farthest corner is about 4.25 from
    // the eye, below the cutoff of 10, so every beam hits a wall.
    const std::string mjcf =
        rararerud_sensors::testing::lidar_room_mjcf(kHalf, kEye, R"(hscan="6" vscan="3" hrange="-150 150" vrange="-40 40" cutoff="10")");
    return testing::compile(testing::mjcf_scene(mjcf));
}

/// How far a ray from the eye along unit `d` goes to the nearest wall.
float wall_distance(const Eigen::Vector3f& d) {
    float t = INFINITY;
    for (int i = 0; i < 3; ++i) {
        // From inside a box only the wall that the ray heads for matters on each axis, and the
        // nearest of those planes is where it leaves. For d = (-1, 0, 0), t = (-2 - 0.3) / -1 =
        // 2.3. Axes the ray barely moves along are skipped, since they would divide by nearly
        // zero.
        if (std::abs(d[i]) > 1e-6f) t = std::min(t, ((d[i] > 0 ? kHalf[i] : -kHalf[i]) - kEye[i]) / d[i]);
    }
    return t;
}

void expect_color(const std::array<float, 3>& got, const std::array<float, 3>& expected) {
    for (std::size_t c = 0; c < 3; ++c) EXPECT_NEAR(got[c], expected[c], 1e-6f) << c;
}

TEST(LidarClouds, TheFirstWorldsScanLiesOnTheWallsOfTheRoom) {
    TestApp app;
    // Two worlds are simulated but one cloud is expected, that of world 0.
    app.install(room(), 2);
    app.frame(testing::kStep);
    const auto& shown = app.app.world().resource<RenderLidarPoints>();
    ASSERT_EQ(shown.clouds.size(), 1u);
    EXPECT_EQ(shown.world_index, 0u);
    EXPECT_EQ(shown.point_size_override, std::optional<float>(3.0f));
    EXPECT_EQ(shown.color_distance_override, std::optional<float>(50.0f));
    const LidarCloud& cloud = shown.clouds[0];
    EXPECT_EQ(cloud.range, 10.0f);
    EXPECT_FALSE(cloud.link.has_value());
    const auto& batch = *app.sim().model()->components().get<low::SensorModel>().batches.find<low::batch::RaycastSensorBatch>();
    ASSERT_EQ(cloud.points.size(), 18u);
    for (std::size_t i = 0; i < cloud.points.size(); ++i) {
        SCOPED_TRACE(i);
        // Point i belongs to beam i. The direction is normalized because t is a length only along
        // a unit vector.
        const Eigen::Vector3f d = batch.providers[0]->beam(i).direction.normalized();
        const float t = wall_distance(d);
        const LidarPoint& point = cloud.points[i];
        EXPECT_TRUE(point.hit);
        EXPECT_NEAR((point.position - (kEye + t * d)).norm(), 0.0f, 1e-4f);
        EXPECT_NEAR(point.value, t, 1e-4f);
    }

    PointCloud drawn;
    fill_cloud(false, cloud, drawn, 3.0f, 50.0f);
    ASSERT_EQ(drawn.points.size(), 18u);
    for (std::size_t i = 0; i < drawn.points.size(); ++i) {
        const auto& color = drawn.points[i].color;
        expect_color({color[0], color[1], color[2]}, ramp_color(cloud.points[i].value, 10.0f));
        EXPECT_EQ(color[3], 1.0f);
        EXPECT_EQ(drawn.points[i].position_size[3], 3.0f);
    }
}

TEST(LidarClouds, ShortDataOrNoSensorsGiveNoCloud) {
    TestApp app;
    app.install(room(), 1);
    app.frame(testing::kStep);
    const auto& model = *app.sim().model();
    auto& state = app.world(0).state;
    EXPECT_EQ(compute_render_lidar_clouds(model, state).size(), 1u);
    // One reading fewer than the model's beams need drops the whole cloud rather than giving a
    // shorter one.
    state.components.get_mut<low::data::SensorData>().values.pop_back();
    EXPECT_TRUE(compute_render_lidar_clouds(model, state).empty());
    EXPECT_TRUE(compute_render_lidar_clouds(testing::pendulum(), state).empty());
}

TEST(LidarRamp, ColoursFollowTheFourStops) {
    struct Case {
        float value, range;
        std::array<float, 3> color;
    };
    // Only value / range counts, held to 0..1: 25/50 and 5/10 give the same colour, 80/50 ends at
    // the last stop and -3/50 at the first.
    const Case cases[] = {
        {0.0f, 50.0f, {0.0f, 0.25f, 1.0f}},   {25.0f, 50.0f, {0.5f, 0.975f, 0.425f}}, {50.0f, 50.0f, {1.0f, 0.05f, 0.0f}},
        {80.0f, 50.0f, {1.0f, 0.05f, 0.0f}},  {-3.0f, 50.0f, {0.0f, 0.25f, 1.0f}},    {10.0f, 30.0f, {0.0f, 1.0f, 0.85f}},
        {5.0f, 10.0f, {0.5f, 0.975f, 0.425f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        expect_color(ramp_color(c.value, c.range), c.color);
    }
}

TEST(LidarRamp, TheRangeIsTheNearerOfCutoffAndColourDistance) {
    LidarCloud cloud;
    cloud.range = 10.0f;
    cloud.points = {{Eigen::Vector3f(1, 2, 3), 5.0f, true}, {Eigen::Vector3f(4, 5, 6), 10.0f, false}};
    PointCloud drawn;
    // The range of 10 is nearer than the colour distance of 50, so the value 5 sits at 5/10, the
    // middle of the ramp; over 50 it would sit at 0.1. The miss is dropped because the first
    // argument is false.
    fill_cloud(false, cloud, drawn, 4.0f, 50.0f);
    ASSERT_EQ(drawn.points.size(), 1u);
    expect_color({drawn.points[0].color[0], drawn.points[0].color[1], drawn.points[0].color[2]}, {0.5f, 0.975f, 0.425f});
    EXPECT_EQ(drawn.points[0].position_size, (std::array<float, 4>{1, 2, 3, 4}));
    // True keeps the miss as a point. A NaN colour distance is passed over and the range stays 10,
    // so the miss at 10 takes the last colour. The refill replaces the earlier points instead of
    // adding to them.
    fill_cloud(true, cloud, drawn, 4.0f, std::numeric_limits<float>::quiet_NaN());
    ASSERT_EQ(drawn.points.size(), 2u);
    expect_color({drawn.points[1].color[0], drawn.points[1].color[1], drawn.points[1].color[2]}, {1.0f, 0.05f, 0.0f});
}

TEST(LidarRamp, EveryRefillAdvancesTheVersionAndSkipsZero) {
    PointCloud drawn;
    // The largest version would wrap to 0 on the next step, so the refill goes on to 1. An empty
    // cloud advances it too.
    drawn.version = std::numeric_limits<std::uint64_t>::max();
    fill_cloud(false, LidarCloud{}, drawn, 3.0f, 50.0f);
    EXPECT_EQ(drawn.version, 1u);
    fill_cloud(false, LidarCloud{}, drawn, 3.0f, 50.0f);
    EXPECT_EQ(drawn.version, 2u);
}

/// Two scenes of their own, without simulated worlds, so that only the
/// test fills `RenderLidarPoints`.
class LidarEntities : public ::testing::Test {
protected:
    void SetUp() override {
        auto& world = app.app.world();
        for (std::uint64_t w = 0; w < 2; ++w) {
            // Each scene gets a root and one link, so link index 0 is valid and anything higher is
            // not.
            roots[w] = world.spawn();
            links[w] = world.spawn();
            scene::SceneVisualization visualization;
            visualization.root = roots[w];
            visualization.links = {links[w]};
            visualization.world_index = w;
            world.resource_mut<render::RenderWorld>()->scenes.push_back(world.spawn(std::move(visualization)));
        }
    }
    void show(std::uint64_t world_index, std::vector<LidarCloud> clouds, std::optional<float> size = std::nullopt) {
        app.app.world().resource_mut<RenderLidarPoints>()->set(world_index, size, std::nullopt, std::move(clouds));
        app.frame(testing::kStep);
    }
    /// Key → (name, parent, layers, points).
    using Shown = std::map<std::pair<std::uint64_t, std::uint64_t>, std::tuple<std::string, rp::Entity, rp::RenderLayers, PointCloud>>;
    Shown entities() {
        // The result holds copies, so it stays valid after later frames change or despawn the
        // entities.
        Shown out;
        for (auto [key, name, parent, layers, cloud] :
             app.app.world().query<const LidarCloudKey, const rp::Name, const rp::Parent, const rp::RenderLayers, const PointCloud>()) {
            out.emplace(std::pair{key.world_index, key.lidar_index}, std::tuple{name.value, parent.get(), layers, cloud});
        }
        return out;
    }
    static LidarCloud cloud(std::uint64_t lidar, std::optional<std::uint64_t> link = std::nullopt) {
        LidarCloud out;
        out.lidar_index = lidar;
        out.link = link;
        out.range = 10.0f;
        out.points = {{Eigen::Vector3f(1, 0, 0), 2.0f, true}, {Eigen::Vector3f(0, 1, 0), 10.0f, false}};
        return out;
    }
    TestApp app;
    std::array<rp::Entity, 2> roots{rp::Entity::PLACEHOLDER, rp::Entity::PLACEHOLDER};
    // Starts as a copy of roots, which must therefore be declared first.
    std::array<rp::Entity, 2> links = roots;
};

TEST_F(LidarEntities, CloudsAreSpawnedUnderTheirSceneAndFollowItsIndex) {
    // Lidar 3 has no link and hangs under the scene's root; lidar 5 names link 0 and hangs under
    // that.
    show(0, {cloud(3), cloud(5, 0)});
    auto shown = entities();
    ASSERT_EQ(shown.size(), 2u);
    const auto& [name, parent, layers, points] = shown.at({0, 3});
    EXPECT_EQ(name, "Lidar Point Cloud 0:3");
    EXPECT_EQ(parent, roots[0]);
    EXPECT_EQ(layers, rp::RenderLayers::layer(0));
    EXPECT_EQ(points.points.size(), 1u);
    EXPECT_EQ(std::get<1>(shown.at({0, 5})), links[0]);

    // The world index is part of the key, so the clouds of scene 0 go, and the name, parent and
    // layer of the new one follow scene 1.
    show(1, {cloud(3)});
    shown = entities();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(std::get<0>(shown.at({1, 3})), "Lidar Point Cloud 1:3");
    EXPECT_EQ(std::get<1>(shown.at({1, 3})), roots[1]);
    EXPECT_EQ(std::get<2>(shown.at({1, 3})), rp::RenderLayers::layer(8));

    // No scene has index 7, so nothing is drawn and the cloud of scene 1 goes too.
    show(7, {cloud(3)});
    EXPECT_TRUE(entities().empty());
}

TEST_F(LidarEntities, ShownCloudsAreRefilledAndDespawnedWhenTheirLidarGoes) {
    show(0, {cloud(3), cloud(4)});
    // The version is copied out because the map returned here lives only to the end of the
    // statement.
    const std::uint64_t first = std::get<3>(entities().at({0, 3})).version;
    // Lidar 4 is gone from the new set and loses its entity. The size of 500 is held to 128, and
    // the 0.1 further down is raised to 0.5.
    show(0, {cloud(3), cloud(9, 5)}, 500.0f);  // link 5 is beyond the scene's links
    auto shown = entities();
    ASSERT_EQ(shown.size(), 1u);
    const PointCloud& refilled = std::get<3>(shown.at({0, 3}));
    EXPECT_GT(refilled.version, first);
    EXPECT_EQ(refilled.points.at(0).position_size[3], 128.0f);
    show(0, {cloud(3)}, 0.1f);
    EXPECT_EQ(std::get<3>(entities().at({0, 3})).points.at(0).position_size[3], 0.5f);
    app.app.world().resource_mut<RenderLidarPoints>()->clear();
    app.frame(testing::kStep);
    EXPECT_TRUE(entities().empty());
}

TEST_F(LidarEntities, WithoutWorldsTheProducerLeavesOthersCloudsAlone) {
    show(1, {cloud(2)});
    // This frame brings no new clouds; with no simulated world, the producer must not overwrite
    // what the test has set.
    app.frame(testing::kStep);
    EXPECT_EQ(app.app.world().resource<RenderLidarPoints>().world_index, 1u);
    EXPECT_EQ(entities().size(), 1u);
    // Switching the feature off removes the entities even though no world is simulated.
    app.app.world().resource_mut<LidarPointCloudSettings>()->enabled = false;
    app.frame(testing::kStep);
    EXPECT_TRUE(entities().empty());
}

}  // namespace
}  // namespace zirivirid::lidar_point_cloud
