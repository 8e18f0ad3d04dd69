/*
 * Checks how spawned lights follow an owner link or aim at a body while the application runs. A
 * shared scene spawns two lights on one owner, the first in Track mode and the second in
 * TargetBody mode; tests move the owner, step the application and compare the lights' global
 * poses. Tracking works from the global transforms of the frame before, so a change shows after
 * two updates. Spot and directional lights are tracked, while point lights stay where they were
 * spawned.
 */
#include <render_toolkit/driver/light.hpp>
#include <render_toolkit/spawn/light.hpp>
#include <render_toolkit/spawn/track.hpp>

#include <render_platform/app/app.hpp>
#include <render_platform/app/query.hpp>
#include <render_platform/app/time.hpp>
#include <render_platform/app/transform.hpp>
#include <render_platform/render/light.hpp>

#include <vorrik_log/testing/log_capture.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <numbers>

namespace render_toolkit::driver::light {
namespace {

namespace tsd = tarquen_scene_descriptor::visual;
using render_platform::app::Entity;
using render_platform::app::Transform;
using render_platform::app::World;
using spawn::camera::Track;

constexpr float kPi = std::numbers::pi_v<float>;

Eigen::Quaternionf about_z(float angle) { return Eigen::Quaternionf(Eigen::AngleAxisf(angle, Eigen::Vector3f::UnitZ())); }

/// A root at `root_at`, an owner link at (2, 0, 0) and a body at (0, 0, -4)
/// from it, with one spawned light of each tracking kind, in an application
/// that tracks in `Update` and propagates in `PostUpdate`.
struct Scene {
    // `root_at` shifts the whole tree, so that a mix-up between poses relative to the root and
    // poses in the world shows up in the tests.
    explicit Scene(tsd::LightType type, const Eigen::Vector3f& root_at = Eigen::Vector3f::Zero()) {
        app.add_plugins(render_platform::app::TransformPlugin{}, LightTrackingPlugin{});
        root = world.spawn(Transform::from_translation(root_at));
        owner = world.spawn(Transform::from_xyz(2, 0, 0));
        world.set_parent(owner, root);
        body = world.spawn(Transform::from_xyz(0, 0, -4));
        world.set_parent(body, root);
        // Propagates the three poses first, so that their global transforms are current when the
        // lights are spawned.
        app.update();
        spawn::light::SpawnLightsCommand command;
        command.root = root;
        command.bodies["body"] = body;
        tsd::Light light;
        light.type_ = std::move(type);
        light.position = {0, 1, 0};
        light.direction = {1, 0, 0};
        light.mode = tsd::TrackMode{tsd::TrackMode::Track{}};
        // `light` is copied into the list, so it can be changed and added again for the second
        // mode.
        command.lights[owner].push_back({light, {}});
        light.mode = tsd::TrackMode{tsd::TrackMode::TargetBody{"body"}};
        command.lights[owner].push_back({light, {}});
        command.apply(world);
        // The tests rely on this order: index 0 is the Track light and index 1 the TargetBody
        // light.
        for (Entity e : world.query<Entity, render_platform::app::With<Track>>()) lights.push_back(e);
    }
    /// Moves the owner; tracking reads the previous frame's global
    /// transforms, so the lights follow one frame later.
    void move_owner(const Transform& pose) {
        *world.get_mut<Transform>(owner) = pose;
        // The first update propagates the owner's new pose in `PostUpdate`, after tracking has
        // already run on the old one. The second tracks the new pose and propagates the light's
        // own transform.
        app.update();
        app.update();
    }
    /// Where the light is in the world.
    Transform pose(std::size_t i) const {
        // Reads the propagated global transform, so a change made to a Transform since the last
        // update does not show here.
        return world.get<render_platform::app::GlobalTransform>(lights[i])->compute_transform();
    }

    render_platform::app::App app;
    // Declared after `app` because it is initialised from it; members are constructed in order of
    // declaration.
    World& world = app.world();
    Entity root, owner, body;
    std::vector<Entity> lights;
};

// In Track mode the offset is not turned with the owner: with the owner at (5, 1, 0) and a quarter
// turn about Z, the light's offset stays (0, 1, 0) and it ends at (5, 2, 0) from the root.
TEST(LightTracking, TrackLightMovesWithItsOwnerAndKeepsItsOrientation) {
    for (const Eigen::Vector3f& root_at : {Eigen::Vector3f(0, 0, 0), Eigen::Vector3f(100, 0, -30)}) {
        Scene scene(tsd::LightType{tsd::SpotLightDesc{}}, root_at);
        ASSERT_EQ(scene.lights.size(), 2u);
        scene.app.update();
        const Eigen::Quaternionf spawned = scene.pose(0).rotation;
        scene.move_owner(Transform::from_xyz(5, 1, 0).with_rotation(about_z(kPi / 2)));
        // `isApprox` is relative to the length of the vectors: with the shifted root they are
        // about 109 long, so the tolerance is about 0.001.
        EXPECT_TRUE(scene.pose(0).translation.isApprox(root_at + Eigen::Vector3f(5, 2, 0), 1e-5f))
            << scene.pose(0).translation.transpose();
        EXPECT_TRUE(scene.pose(0).rotation.isApprox(spawned, 1e-5f));
        // A new light starts with `snap` set; tracking it clears the flag.
        EXPECT_FALSE(scene.world.get<Track>(scene.lights[0])->snap);
    }
}

TEST(LightTracking, TargetBodyLightTurnsWithItsOwnerAndAimsAtTheBody) {
    for (const Eigen::Vector3f& root_at : {Eigen::Vector3f(0, 0, 0), Eigen::Vector3f(100, 0, -30)}) {
        for (const tsd::LightType& type :
             {tsd::LightType{tsd::SpotLightDesc{}}, tsd::LightType{tsd::DirectionalLightDesc{}}}) {
            Scene scene(type, root_at);
            scene.move_owner(Transform::from_xyz(3, 0, 0).with_rotation(about_z(kPi / 2)));
            // The offset (0, 1, 0) turned a quarter about Z is (-1, 0, 0).
            const Transform light = scene.pose(1);
            EXPECT_TRUE(light.translation.isApprox(root_at + Eigen::Vector3f(2, 0, 0), 1e-5f))
                << light.translation.transpose();
            // Lights shine along their local -Z. With the root at the origin the light is at (2,
            // 0, 0) and the body at (0, 0, -4), so the direction is (-2, 0, -4) normalised, about
            // (-0.447, 0, -0.894).
            const Eigen::Vector3f to_body = (root_at + Eigen::Vector3f(0, 0, -4) - light.translation).normalized();
            EXPECT_TRUE((light.rotation * -Eigen::Vector3f::UnitZ()).isApprox(to_body, 1e-5f));
            // +Y is the up hint: the light's right axis stays level.
            EXPECT_NEAR((light.rotation * Eigen::Vector3f::UnitX()).y(), 0.0f, 1e-5f);
            EXPECT_FALSE(scene.world.get<Track>(scene.lights[1])->snap);
        }
    }
}

TEST(LightTracking, PointLightsKeepTheirSpawnPose) {
    Scene scene(tsd::LightType{tsd::PointLightDesc{}});
    ASSERT_EQ(scene.lights.size(), 2u);
    scene.app.update();
    const Transform before[] = {scene.pose(0), scene.pose(1)};
    scene.move_owner(Transform::from_xyz(7, 7, 7).with_rotation(about_z(1.0f)));
    EXPECT_EQ(scene.pose(0), before[0]);
    EXPECT_EQ(scene.pose(1), before[1]);
    // The flag is still set, which shows that tracking passed the light by and did not merely
    // compute the same pose again.
    EXPECT_TRUE(scene.world.get<Track>(scene.lights[0])->snap);
}

// The light ends at (2, 1, 0), straight above the body at (2, -5, 0). Its aim is then parallel to
// the +Y up hint, whose cross product with it is zero; normalising that without a special case
// could not give a usable right axis.
TEST(LightTracking, LookingStraightDownStaysFinite) {
    Scene scene(tsd::LightType{tsd::SpotLightDesc{}});
    *scene.world.get_mut<Transform>(scene.body) = Transform::from_xyz(2, -5, 0);
    scene.move_owner(Transform::from_xyz(2, 0, 0));
    const Transform light = scene.pose(1);
    EXPECT_TRUE(light.rotation.coeffs().allFinite());
    EXPECT_TRUE((light.rotation * -Eigen::Vector3f::UnitZ()).isApprox(-Eigen::Vector3f::UnitY(), 1e-5f));
}

// Position and orientation ease separately. The distance to the pivot takes the goal's value at
// once, while the direction from the pivot and the light's rotation each cover half of their way.
TEST(LightTracking, EasingMovesAroundThePivotAndTurnsPartWay) {
    Scene scene(tsd::LightType{tsd::SpotLightDesc{}});
    render_platform::app::Time time;
    const auto start = std::chrono::steady_clock::time_point{};
    time.update(start);
    // Two updates 500 ms apart give a delta of half a second, which at a speed of 1 per second
    // makes the fraction 0.5.
    time.update(start + std::chrono::milliseconds(500));
    scene.world.insert_resource(time);
    // First update snaps; then ease at 1 per second over half a second.
    scene.move_owner(Transform::from_xyz(0, 0, 0));
    const Transform snapped = scene.pose(1);
    {
        // The speeds are set only now, so that the light has already reached its goal at (0, 1, 0)
        // and easing starts from a known pose.
        Track& track = scene.world.get_mut<Track>(scene.lights[1]).write();
        track.position_speed = 1.0f;
        track.rotation_speed = 1.0f;
    }
    // The goal moves from (0, 1, 0) to (3, 1, -4) around the pivot (0, 0, -4).
    scene.move_owner(Transform::from_xyz(3, 0, -4));
    const Eigen::Vector3f pivot(0, 0, -4);
    const Transform eased = scene.pose(1);
    // From the pivot the light goes from (0, 1, 4), length about 4.12, towards (3, 1, 0), length
    // about 3.16. The angle between them is about 86 degrees, so half-way is about 43.
    const Eigen::Vector3f from = snapped.translation - pivot;
    const Eigen::Vector3f to = Eigen::Vector3f(3, 1, -4) - pivot;
    // At the goal's distance from the pivot, half-way round.
    EXPECT_NEAR((eased.translation - pivot).norm(), to.norm(), 1e-4f);
    const Eigen::Vector3f at = (eased.translation - pivot).normalized();
    EXPECT_NEAR(std::acos(from.normalized().dot(at)), std::acos(to.normalized().dot(at)), 1e-3f);
    // Equal angles alone would also accept directions off to the side; a zero component along the
    // normal keeps the light on the arc between the two.
    EXPECT_NEAR(at.dot(from.normalized().cross(to.normalized()).normalized()), 0.0f, 1e-5f);
    // Half-way from the previous orientation to the level one aiming at the pivot.
    const Eigen::Vector3f back = (eased.translation - pivot).normalized();
    // The axes are right, up and back, with back as local +Z because the light shines along -Z.
    // Right comes from +Y, which keeps it level. The aim is taken from the eased position, not
    // from the goal.
    const Eigen::Vector3f right = Eigen::Vector3f::UnitY().cross(back).normalized();
    Eigen::Matrix3f basis;
    basis << right, back.cross(right), back;
    const Eigen::Quaternionf aim(basis);
    const float total = snapped.rotation.angularDistance(aim);
    // Makes sure there is a real turn to halve; with a total near zero the two checks below would
    // hold for a light that never turned.
    EXPECT_GT(total, 0.1f);
    EXPECT_NEAR(snapped.rotation.angularDistance(eased.rotation), total / 2, 1e-3f);
    EXPECT_NEAR(eased.rotation.angularDistance(aim), total / 2, 1e-3f);
}

// When its owner is gone, a light keeps its last pose and loses its Track component but is not
// despawned.
TEST(LightTracking, TrackedEntityGoneIsAnErrorAndTheLightStaysPut) {
    // Set up before the scene, so that messages from its construction would count as well.
    vorrik_log::testing::LogCapture capture("render_toolkit::driver::light");
    Scene scene(tsd::LightType{tsd::SpotLightDesc{}});
    scene.app.update();
    const Transform before[] = {scene.pose(0), scene.pose(1)};
    scene.world.despawn(scene.owner);
    scene.app.update();
    scene.app.update();
    for (std::size_t i = 0; i < 2; ++i) {
        ASSERT_TRUE(scene.world.is_alive(scene.lights[i]));
        EXPECT_EQ(scene.pose(i), before[i]);
        EXPECT_FALSE(scene.world.has<Track>(scene.lights[i]));
    }
    if (capture.installed()) {
        // One message for each light, although two updates ran: with Track removed, the second
        // update finds nothing left to report.
        ASSERT_EQ(capture.messages().size(), 2u);
        // `rfind` with position 0 can match only at the start, so this tests for a prefix.
        EXPECT_EQ(capture.messages()[0].rfind("Parent entity not found", 0), 0u);
    }
}

}  // namespace
}  // namespace render_toolkit::driver::light
