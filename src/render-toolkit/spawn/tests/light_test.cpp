/*
 * Checks how scene lights become renderer entities, and the transform helpers that place them.
 * Most spawning tests build a small hierarchy, fill a command with lights, apply it to the world
 * and then look up what was spawned through the render layer component. The remaining tests call
 * the transform and ambient light functions directly. Failure cases check both that nothing
 * unusable is spawned and that an error is logged, the latter where a log capture could be
 * installed.
 */
#include <render_toolkit/spawn/light.hpp>
#include <render_toolkit/spawn/track.hpp>

#include <render_platform/app/hierarchy.hpp>
#include <render_platform/app/query.hpp>
#include <render_platform/render/light.hpp>

#include <vorrik_log/testing/log_capture.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace render_toolkit::spawn::light {
namespace {

namespace tsd = tarquen_scene_descriptor::visual;
using camera::Track;
using render_platform::app::Entity;
using render_platform::app::Parent;
using render_platform::app::RenderLayers;
using render_platform::app::Transform;
using render_platform::app::World;
using render_platform::render::DirectionalLight;
using render_platform::render::PointLight;
using render_platform::render::SpotLight;

constexpr float kPi = std::numbers::pi_v<float>;

tsd::Light light_of(tsd::LightType type, tsd::TrackMode mode = {}) {
    tsd::Light light;
    light.type_ = std::move(type);
    light.mode = std::move(mode);
    return light;
}

/// A root at x = 10 with an owner link at (0, 2, 0) below it, turned a
/// quarter about +Z, and a second body.
struct Instance {
    // In world space the owner ends up at (10, 2, 0) and the second body at (10, 0, 5). The offset
    // root and the turned owner make a wrong parent or a transform applied twice show up in the
    // numbers.
    Instance() {
        root = world.spawn(Transform::from_xyz(10, 0, 0));
        owner = world.spawn(Transform::from_xyz(0, 2, 0).with_rotation(
            Eigen::Quaternionf(Eigen::AngleAxisf(kPi / 2, Eigen::Vector3f::UnitZ()))));
        world.set_parent(owner, root);
        body = world.spawn(Transform::from_xyz(0, 0, 5));
        world.set_parent(body, root);
    }
    // Building the command leaves the world untouched, so a test can still change the hierarchy
    // before calling `apply`. Layer 9 is a recognisable value that the first test looks for on the
    // spawned lights, and "arm" is the name a target mode must use to find `body`.
    SpawnLightsCommand command(std::vector<tsd::Light> lights, bool shadows = true) const {
        SpawnLightsCommand c;
        for (tsd::Light& l : lights) c.lights[owner].push_back(LightEntry{std::move(l), RenderLayers::layer(9)});
        c.bodies["arm"] = body;
        c.root = root;
        c.shadows = shadows;
        return c;
    }
    // The fixture's own entities carry no RenderLayers, so this query finds the lights and leaves
    // root, owner and body out. The tests index the result in the order the lights were put in the
    // command.
    std::vector<Entity> spawned() {
        std::vector<Entity> out;
        for (Entity e : world.query<Entity, render_platform::app::With<RenderLayers>>()) out.push_back(e);
        return out;
    }
    World world;
    Entity root, owner, body;
};

TEST(SpawnLights, KindsBecomeRendererLights) {
    Instance instance;
    tsd::Light spot = light_of(tsd::LightType{tsd::SpotLightDesc{.intensity = 900, .outer_angle = 45, .inner_angle = 30,
                                                                   .range = 7, .shadow_map_near_z = 0.3f}});
    spot.color = {0.5f, 0.25f, 1.0f};
    tsd::RectLightDesc rect;
    // A rectangle has no renderer type of its own in this test: it is expected back as a SpotLight
    // at index 1, with a wide cone and zero radius.
    rect.intensity = 10;
    rect.width = 40;
    rect.height = 3;
    rect.range = 11;
    tsd::Light area = light_of(tsd::LightType{rect});
    tsd::Light point = light_of(tsd::LightType{tsd::PointLightDesc{.intensity = 300, .radius = 0.2f, .range = 6,
                                                                    .shadow_map_near_z = 0.4f}});
    point.cast_shadows = false;
    tsd::Light sun = light_of(tsd::LightType{tsd::DirectionalLightDesc{.illuminance = 3000}});

    SpawnLightsCommand command = instance.command({spot, area, point, sun});
    command.apply(instance.world);
    const std::vector<Entity> lights = instance.spawned();
    ASSERT_EQ(lights.size(), 4u);

    const SpotLight& s = *instance.world.get<SpotLight>(lights[0]);
    // Scene angles are given in degrees and the renderer's are in radians: 45 becomes 0.785398 and
    // 30 becomes 0.523599.
    EXPECT_NEAR(s.outer_angle, 0.785398f, 1e-6f);
    EXPECT_NEAR(s.inner_angle, 0.523599f, 1e-6f);
    EXPECT_EQ(s.intensity, 900.0f);
    EXPECT_EQ(s.range, 7.0f);
    EXPECT_EQ(s.shadow_map_near_z, 0.3f);
    EXPECT_EQ(s.color, Eigen::Vector3f(0.5f, 0.25f, 1.0f));
    EXPECT_TRUE(s.shadows_enabled);
    // The expected biases depend on the kind of light: spot and directional lights share 0.02 and
    // 1.8, while the point light below has 0.08 and 0.6.
    EXPECT_EQ(s.shadow_depth_bias, 0.02f);
    EXPECT_EQ(s.shadow_normal_bias, 1.8f);

    const SpotLight& a = *instance.world.get<SpotLight>(lights[1]);
    // The expected value is 50π for an input of 10, so the intensity of a rectangle is converted,
    // unlike the spot's 900, which passes through unchanged.
    EXPECT_NEAR(a.intensity, 157.0796f, 1e-3f);
    // The cone is fixed by the conversion, as the rectangle has no angles: 85 degrees outside and
    // 80 inside.
    EXPECT_NEAR(a.outer_angle, 1.48353f, 1e-5f);
    EXPECT_NEAR(a.inner_angle, 1.396263f, 1e-5f);
    EXPECT_EQ(a.range, 11.0f);
    EXPECT_EQ(a.radius, 0.0f);

    const PointLight& p = *instance.world.get<PointLight>(lights[2]);
    EXPECT_EQ(p.intensity, 300.0f);
    EXPECT_EQ(p.radius, 0.2f);
    EXPECT_EQ(p.range, 6.0f);
    EXPECT_EQ(p.shadow_map_near_z, 0.4f);
    // The instance allows shadows here, so it is the light's own `cast_shadows = false` that turns
    // them off.
    EXPECT_FALSE(p.shadows_enabled);
    EXPECT_EQ(p.shadow_depth_bias, 0.08f);
    EXPECT_EQ(p.shadow_normal_bias, 0.6f);

    const DirectionalLight& d = *instance.world.get<DirectionalLight>(lights[3]);
    EXPECT_EQ(d.illuminance, 3000.0f);
    EXPECT_EQ(d.shadow_depth_bias, 0.02f);
    EXPECT_EQ(d.shadow_normal_bias, 1.8f);
    // A directional light also needs the cascade component on the same entity. Its four bounds
    // must rise from 10 to 150.
    const auto& cascades = *instance.world.get<render_platform::render::CascadeShadowConfig>(lights[3]);
    ASSERT_EQ(cascades.bounds.size(), 4u);
    EXPECT_EQ(cascades.bounds.front(), 10.0f);
    EXPECT_EQ(cascades.bounds.back(), 150.0f);
    EXPECT_TRUE(std::is_sorted(cascades.bounds.begin(), cascades.bounds.end()));
    EXPECT_EQ(cascades.minimum_distance, 0.01f);
    EXPECT_EQ(cascades.overlap_proportion, 0.2f);

    for (Entity e : lights) EXPECT_EQ(*instance.world.get<RenderLayers>(e), RenderLayers::layer(9));
}

TEST(SpawnLights, InstanceWithoutShadowsCastsNone) {
    // Together with the point light above, this shows that both flags must be true: the light asks
    // for shadows in both rounds, and the instance flag decides the outcome.
    for (const bool instance_shadows : {true, false}) {
        Instance instance;
        tsd::Light light = light_of(tsd::LightType{tsd::SpotLightDesc{}});
        light.cast_shadows = true;
        instance.command({light}, instance_shadows).apply(instance.world);
        const std::vector<Entity> lights = instance.spawned();
        ASSERT_EQ(lights.size(), 1u);
        EXPECT_EQ(instance.world.get<SpotLight>(lights[0])->shadows_enabled, instance_shadows);
    }
}

TEST(SpawnLights, ModesChooseParentTransformAndTrack) {
    Instance instance;
    tsd::Light light = light_of(tsd::LightType{tsd::SpotLightDesc{}});
    light.position = {1, 0, 0};
    // The length of 3 has no effect on the rotation. Since the direction is along -Z, the light's
    // local rotation is the identity, and the tracking lights below end up with exactly the
    // owner's quarter turn.
    light.direction = {0, 0, -3};
    tsd::Light fixed = light;
    tsd::Light track = light;
    track.mode = tsd::TrackMode{tsd::TrackMode::Track{}};
    tsd::Light target = light;
    target.mode = tsd::TrackMode{tsd::TrackMode::TargetBody{"arm"}};
    instance.command({fixed, track, target}).apply(instance.world);
    const std::vector<Entity> lights = instance.spawned();
    ASSERT_EQ(lights.size(), 3u);
    World& world = instance.world;

    // Fixed: under the owner with its local transform, no tracking.
    EXPECT_EQ(world.get<Parent>(lights[0])->get(), instance.owner);
    EXPECT_TRUE(world.get<Transform>(lights[0])->translation.isApprox(Eigen::Vector3f(1, 0, 0)));
    EXPECT_FALSE(world.has<Track>(lights[0]));

    // Tracking: under the root, where owner * local places it. The owner's
    // quarter turn maps the offset +X onto +Y: (0, 2, 0) + (0, 1, 0) from the
    // root, so (10, 3, 0) in the world, not shifted twice by the root's offset.
    for (const Entity e : {lights[1], lights[2]}) {
        EXPECT_EQ(world.get<Parent>(e)->get(), instance.root);
        const Transform& t = *world.get<Transform>(e);
        EXPECT_TRUE(t.translation.isApprox(Eigen::Vector3f(0, 3, 0), 1e-5f)) << t.translation.transpose();
        // With an identity local transform the walk yields the light's own world placement: root
        // (10, 0, 0) plus (0, 3, 0).
        EXPECT_TRUE(camera::get_global_transform(Transform{}, e, world)->translation.isApprox(Eigen::Vector3f(10, 3, 0), 1e-5f));
        EXPECT_TRUE(t.rotation.isApprox(Eigen::Quaternionf(Eigen::AngleAxisf(kPi / 2, Eigen::Vector3f::UnitZ())), 1e-5f));
    }
    const Track& follow_owner = *world.get<Track>(lights[1]);
    // An empty `follow` together with the owner as `target` is how plain tracking is stored. The
    // offset stays in the owner's frame, (1, 0, 0), although the spawned transform is already
    // expressed relative to the root.
    EXPECT_FALSE(follow_owner.follow.has_value());
    EXPECT_EQ(follow_owner.target, instance.owner);
    EXPECT_EQ(follow_owner.offset, Eigen::Vector3f(1, 0, 0));
    EXPECT_TRUE(follow_owner.snap);
    EXPECT_EQ(follow_owner.position_speed, 0.0f);
    EXPECT_EQ(follow_owner.rotation_speed, 0.0f);
    const Track& aim = *world.get<Track>(lights[2]);
    // Aiming at a body fills both fields: the light follows its owner and turns towards the body
    // that "arm" was resolved to.
    EXPECT_EQ(aim.follow, instance.owner);
    EXPECT_EQ(aim.target, instance.body);
}

TEST(LightTransform, RotationTakesMinusZOntoTheDirection) {
    struct Case {
        Eigen::Vector3f direction;
    };
    // The cases cover no turn, the half turn where -Z and the direction are opposite, a length
    // other than one, a right angle and a skewed vector.
    const Case cases[] = {{{0, 0, -1}}, {{0, 0, 1}}, {{0, 0, -5}}, {{3, 0, 0}}, {{1, -2, 0.5f}}};
    for (const Case& c : cases) {
        tsd::Light light;
        light.position = {4, 5, 6};
        light.direction = c.direction;
        const std::optional<Transform> t = get_light_transform(light);
        ASSERT_TRUE(t.has_value());
        // Comparing the rotated axis rather than the quaternion leaves the roll about the
        // direction open, and accepts q and -q alike, which stand for the same rotation.
        EXPECT_TRUE((t->rotation * -Eigen::Vector3f::UnitZ()).isApprox(c.direction.normalized(), 1e-5f))
            << c.direction.transpose();
        EXPECT_EQ(t->translation, Eigen::Vector3f(4, 5, 6));
        EXPECT_EQ(t->scale, Eigen::Vector3f::Ones());
    }
    // The default direction needs no turn, so the result must be the identity.
    tsd::Light down;
    EXPECT_TRUE(get_light_transform(down)->rotation.isApprox(Eigen::Quaternionf::Identity()));
    tsd::Light up;
    up.direction = {0, 0, 1};
    // A half turn: w = 0.
    EXPECT_NEAR(get_light_transform(up)->rotation.w(), 0.0f, 1e-6f);
    // A direction that is zero or nearly so cannot be normalised meaningfully, so no transform is
    // returned, and the light is then skipped as the next test shows.
    for (const Eigen::Vector3f& tiny : {Eigen::Vector3f(0, 0, 0), Eigen::Vector3f(1e-6f, 0, 0)}) {
        tsd::Light bad;
        bad.direction = tiny;
        EXPECT_FALSE(get_light_transform(bad).has_value());
    }
}

TEST(SpawnLights, UnusableLightsAreSkippedWithAnErrorNamingThem) {
    vorrik_log::testing::LogCapture capture("render_toolkit::spawn::light");
    Instance instance;
    tsd::Light good = light_of(tsd::LightType{tsd::PointLightDesc{}});
    good.name = "good";
    tsd::Light flat = good;
    flat.name = "flat";
    // A length of 1e-7 is not zero but is still too short to give a direction.
    flat.direction = {0, 1e-7f, 0};
    tsd::Light lost = good;
    lost.name = "lost";
    lost.mode = tsd::TrackMode{tsd::TrackMode::TargetBody{"no such body"}};
    // The usable light comes last on purpose: it is spawned only if the two failures before it
    // skip their own light and let the loop go on.
    instance.command({flat, lost, good}).apply(instance.world);
    EXPECT_EQ(instance.spawned().size(), 1u);
    // The spawn count is checked either way; the message checks depend on the capture being in
    // place.
    if (capture.installed()) {
        const std::vector<std::string> messages = capture.messages();
        ASSERT_EQ(messages.size(), 2u);
        EXPECT_NE(messages[0].find("\"flat\""), std::string::npos) << messages[0];
        EXPECT_NE(messages[1].find("\"lost\""), std::string::npos) << messages[1];
        EXPECT_NE(messages[1].find("no such body"), std::string::npos) << messages[1];
    }
}

TEST(SpawnLights, DespawnedOwnerIsAnErrorNotAnAbort) {
    vorrik_log::testing::LogCapture capture("render_toolkit::spawn::light");
    for (const tsd::TrackMode& mode : {tsd::TrackMode{}, tsd::TrackMode{tsd::TrackMode::Track{}}}) {
        Instance instance;
        SpawnLightsCommand command = instance.command({light_of(tsd::LightType{}, mode)});
        // The command was built earlier and still holds the owner's handle, so `apply` meets an
        // entity that has since gone.
        instance.world.despawn(instance.owner);
        command.apply(instance.world);
        EXPECT_TRUE(instance.spawned().empty());
    }
    // A tracking light whose owner hangs below an entity without a placement.
    {
        Instance instance;
        // Spawned without a Transform. The owner and root still resolve, and the walk fails at the
        // last step up, so the tracking light has no world placement to start from.
        const Entity bare = instance.world.spawn();
        instance.world.set_parent(instance.root, bare);
        instance.command({light_of(tsd::LightType{}, tsd::TrackMode{tsd::TrackMode::Track{}})}).apply(instance.world);
        EXPECT_TRUE(instance.spawned().empty());
    }
    if (capture.installed()) {
        // One message for each of the two modes with the owner gone, and one for the ancestor
        // without a placement. The capture outlives the loop so that they add up.
        EXPECT_EQ(capture.messages().size(), 3u);
    }
}

TEST(GlobalTransform, ComposesLocalTransformsUpTheChain) {
    World world;
    Transform top = Transform::from_xyz(1, 0, 0).with_scale(Eigen::Vector3f(2, 2, 2));
    top.rotation = Eigen::AngleAxisf(kPi / 2, Eigen::Vector3f::UnitZ());
    const Entity a = world.spawn(top);
    const Entity b = world.spawn(Transform::from_xyz(0, 3, 0));
    world.set_parent(b, a);
    // Before any propagation: (1, 0, 0) + R(2 * ((0, 3, 0) + (1, 0, 0))) = (1 - 6, 2, 0).
    const std::optional<Transform> t = camera::get_global_transform(Transform::from_xyz(1, 0, 0), b, world);
    ASSERT_TRUE(t.has_value());
    EXPECT_TRUE(t->translation.isApprox(Eigen::Vector3f(-5, 2, 0), 1e-5f)) << t->translation.transpose();
    EXPECT_TRUE(t->rotation.isApprox(top.rotation));
    EXPECT_EQ(t->scale, Eigen::Vector3f(2, 2, 2));

    // Capturing starts after the successful walk, so the single message belongs to the failing one
    // below.
    vorrik_log::testing::LogCapture capture("render_toolkit::spawn::camera");
    const Entity bare = world.spawn();
    world.set_parent(a, bare);
    EXPECT_FALSE(camera::get_global_transform(Transform{}, b, world).has_value());
    if (capture.installed()) {
        ASSERT_EQ(capture.messages().size(), 1u);
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        EXPECT_EQ(capture.messages()[0].rfind("Parent transform not found", 0), 0u);
    }
}

TEST(AmbientLight, QueuesTheScenesAmbientLight) {
    World world;
    render_platform::app::Commands commands = world.commands();
    update_ambient_light(tsd::AmbientLight{.brightness = 42, .color = {0.1f, 0.2f, 0.3f}}, commands);
    // The update is queued in the command list, so the resource must be read after the flush.
    world.flush();
    const auto& ambient = world.resource<render_platform::render::AmbientLight>();
    EXPECT_EQ(ambient.brightness, 42.0f);
    EXPECT_EQ(ambient.color, Eigen::Vector3f(0.1f, 0.2f, 0.3f));
}

}  // namespace
}  // namespace render_toolkit::spawn::light
