// The entities that show a compiled model: per world a root, links,
// geometries with their meshes, cameras, lights and gizmo tags; once per
// spawn the system camera, the shared directional lights and the probes.

#include "visual_fixture.hpp"

#include <basic_render/render/segmentation.hpp>
#include <batch_render/types.hpp>
#include <rararerud_hl/compile/worldbound.hpp>
#include <rararerud_hl/model/apparent.hpp>
#include <render_platform/render/camera_settings.hpp>
#include <render_platform/render/mesh.hpp>
#include <vorrik_log/testing/log_capture.hpp>

#include <gtest/gtest.h>

#include <cmath>

namespace zirivirid::visual::testing {
namespace {

using batch_render::types::BatchableMesh;
using camera::SystemCamera;

// Indices into SceneVisualization::geometries and into the counts given to assets_with: the
// world's geometry first, then the links' from base to tip.
constexpr std::size_t kPlane = 0, kBase = 1, kUpper = 2, kFore = 3;

// What one mesh entity carries. segmentation and tag hold the same id as read from two components,
// BatchableMesh and SegmentationTag, so a test can check that they agree.
struct MeshSeen {
    std::vector<std::size_t> layers;
    std::uint64_t segmentation;
    std::uint32_t tag;
    BatchableMesh batch;
};

std::vector<MeshSeen> meshes_of(VisualRig& rig, app::Entity geometry) {
    std::vector<MeshSeen> out;
    // Every child of a geometry is read as a mesh and must carry all three components. Gizmo tags
    // do not get in the way, because they hang from the links or the root.
    for (app::Entity mesh : rig.children(geometry)) {
        const auto& batch = *rig.world().get<BatchableMesh>(mesh);
        out.push_back({rig.world().get<app::RenderLayers>(mesh)->layers(), batch.object_index,
                       rig.world().get<basic_render::render::segmentation::SegmentationTag>(mesh)->id, batch});
    }
    return out;
}

std::vector<app::Entity> directional_lights(VisualRig& rig) {
    std::vector<app::Entity> out;
    // The system camera's head light is a DirectionalLight too; without this filter it would be
    // counted among the scene's suns.
    for (app::Entity e : rig.world().query<app::Entity, app::With<rr::DirectionalLight>, app::Without<CameraHeadLight>>()) {
        out.push_back(e);
    }
    return out;
}

// A world's bank is eight layers wide and the group picks the layer in it, so in world 2 base,
// upper and fore sit on layers 16, 17 and 18. The plane goes to bank 2 + 3 = 5, layer 40.
// Segmentation ids start again at 0 in each world, so the expected ids do not depend on w.
TEST(InstanceVisuals, ThreeWorldsGetTheirOwnLayerBanksAndSegmentationIds) {
    const auto model = robot();
    VisualRig rig;
    const auto assets = rig.assets_with({1, 1, 2, 3});
    const auto scenes = rig.spawn(model, assets, 3);
    for (std::size_t w = 0; w < 3; ++w) {
        SCOPED_TRACE(w);
        const auto& visualization = rig.visualization(scenes[w]);
        EXPECT_EQ(visualization.world_index, w);
        ASSERT_EQ(visualization.links.size(), 3u);
        ASSERT_EQ(visualization.geometries.size(), 4u);
        ASSERT_EQ(visualization.cameras.size(), 1u);
        EXPECT_TRUE(visualization.splats.empty());
        EXPECT_EQ(rig.world().get<app::Parent>(visualization.root)->get(), scenes[w]);
        EXPECT_EQ(rig.world().get<app::Transform>(visualization.root)->translation, Eigen::Vector3f(3.0f * w, 0, 0));

        // Infinite planes move up by the world count's banks.
        const std::size_t bank = 8 * w;
        const std::vector<std::vector<std::size_t>> layers{{8 * (w + 3)}, {bank + 0}, {bank + 1}, {bank + 2}};
        // The meshes of one geometry share an id, the number of meshes before that geometry: fore
        // has 1 + 1 + 2 = 4.
        const std::vector<std::vector<std::uint64_t>> ids{{0}, {1}, {2, 2}, {4, 4, 4}};
        const std::vector<std::uint32_t> groups{0, 0, 1, 2};
        for (std::size_t g = 0; g < 4; ++g) {
            const auto meshes = meshes_of(rig, visualization.geometries[g]);
            ASSERT_EQ(meshes.size(), ids[g].size()) << g;
            for (std::size_t m = 0; m < meshes.size(); ++m) {
                EXPECT_EQ(meshes[m].layers, layers[g]) << g;
                EXPECT_EQ(meshes[m].segmentation, ids[g][m]) << g;
                EXPECT_EQ(meshes[m].tag, ids[g][m]) << g;
                EXPECT_EQ(meshes[m].batch.world_index, w);
                EXPECT_EQ(meshes[m].batch.group, groups[g]) << g;
            }
        }
    }
}

// A hidden plane keeps its entry in geometries, so the indices still match the model, but it has
// no meshes and adds nothing to the count: base drops from 1 to 0, upper from 2 to 1 and fore from
// 4 to 3.
TEST(InstanceVisuals, SegmentationIdsCountTheMeshesOfEarlierGeometriesAndSkipAHiddenPlane) {
    const auto model = robot();
    struct Case {
        bool show_plane;
        std::vector<std::vector<std::uint64_t>> ids;
    };
    for (const Case& c : {Case{true, {{0}, {1}, {2, 2}, {4, 4, 4}}}, Case{false, {{}, {0}, {1, 1}, {3, 3, 3}}}}) {
        SCOPED_TRACE(c.show_plane);
        VisualRig rig;
        InstanceVisualParams instance;
        instance.show_infinite_plane = c.show_plane;
        const auto scenes = rig.spawn(model, rig.assets_with({1, 1, 2, 3}), 1, {}, instance);
        const auto& visualization = rig.visualization(scenes[0]);
        ASSERT_EQ(visualization.geometries.size(), 4u);
        for (std::size_t g = 0; g < 4; ++g) {
            std::vector<std::uint64_t> ids;
            for (const auto& mesh : meshes_of(rig, visualization.geometries[g])) ids.push_back(mesh.segmentation);
            EXPECT_EQ(ids, c.ids[g]) << g;
        }
    }
}

// With a single world the height field stays in that world's own bank, on layer 0. With several it
// goes to bank world + count: world 2 of 3 gives 8 * (2 + 3) = 40, and world 0 of 2 gives 8 * 2 =
// 16. The group stays 0 throughout.
TEST(InstanceVisuals, HeightFieldsMoveUpByTheWorldCountsBanksOnlyWithSeveralWorlds) {
    tsd::World world = rararerud_hl::testing::world_of({});
    tsd::assets::HFieldSource ground;
    ground.nrow = 2;
    ground.ncol = 2;
    ground.size = {2.0f, 1.0f};
    ground.source_type.value = tsd::assets::HFieldSourceType::Buffer{{0.0f, 1.0f, 0.0f, 0.0f}, "ground"};
    world.assets.hfields.emplace("ground", ground);
    world.hierarchy.geoms.push_back(shape(ShapeType::HField, {1, 0.5f, 1}));
    // The geometry refers to its height data by name, so this has to match the key used in
    // assets.hfields.
    world.hierarchy.geoms.back().hfield = "ground";
    const auto model = io::render::testing::compile(std::move(world));
    struct Case {
        std::size_t worlds, world;
        std::size_t layer;
    };
    for (const Case& c : {Case{1, 0, 0}, Case{3, 2, 40}, Case{2, 0, 16}}) {
        SCOPED_TRACE(c.worlds);
        VisualRig rig;
        const auto scenes = rig.spawn(model, rig.assets_with({1}), c.worlds);
        const auto meshes = meshes_of(rig, rig.visualization(scenes[c.world]).geometries[0]);
        ASSERT_EQ(meshes.size(), 1u);
        EXPECT_EQ(meshes[0].layers, std::vector<std::size_t>{c.layer});
        EXPECT_EQ(meshes[0].batch.group, 0u);
    }
}

// The robot has a camera, a point light and a sun, so the empty lists come from the switches. The
// system camera is made by the model-wide spawn, which these instance switches do not reach.
TEST(InstanceVisuals, CamerasAndLightsAreSpawnedOnlyWhenAsked) {
    const auto model = robot();
    VisualRig rig;
    InstanceVisualParams instance;
    instance.spawn_cameras = false;
    instance.spawn_lights = false;
    const auto scenes = rig.spawn(model, rig.assets_with({1, 1, 1, 1}), 1, {}, instance);
    EXPECT_TRUE(rig.visualization(scenes[0]).cameras.empty());
    EXPECT_TRUE(rig.with<rr::PointLight>().empty());
    EXPECT_TRUE(directional_lights(rig).empty());
    EXPECT_EQ(rig.with<SystemCamera>().size(), 1u);
}

// Geometries and render assets are paired by index up to the shorter list: two entries cover the
// plane and base, while upper and fore are left out without an error.
TEST(InstanceVisuals, FewerRenderAssetsThanGeometriesPairsOnlyTheFirst) {
    VisualRig rig;
    const auto scenes = rig.spawn(robot(), rig.assets_with({1, 1}), 1);
    EXPECT_EQ(rig.visualization(scenes[0]).geometries.size(), 2u);
}

// fore's entity sits directly under the root, so its transform holds the whole pose from the root
// and not the step from upper. The second world's root is offset by 3 along x; a link that also
// took in the offset would read x = 4 instead of 1.
TEST(InstanceVisuals, LinksComposeTheirPosesAndCarryTheirGeometries) {
    const auto model = robot();
    VisualRig rig;
    const auto scenes = rig.spawn(model, rig.assets_with({1, 1, 1, 1}), 2);
    const auto& v = rig.visualization(scenes[1]);
    const Eigen::Quaternionf tilt(Eigen::AngleAxisf(0.5f, Eigen::Vector3f::UnitX()));
    const auto& fore = *rig.world().get<app::Transform>(v.links[2]);
    EXPECT_TRUE(fore.rotation.isApprox(tilt));
    // Base's (1, 0, 0) and upper's 0.2 along z add up untilted, then fore's 0.5 follows upper's
    // tilted z: about (1, -0.24, 0.64).
    EXPECT_TRUE(fore.translation.isApprox(Eigen::Vector3f(1, 0, 0.2f) + tilt * Eigen::Vector3f(0, 0, 0.5f)));
    EXPECT_EQ(rig.world().get<app::Parent>(v.links[2])->get(), v.root);
    EXPECT_EQ(rig.world().get<app::Parent>(v.geometries[kPlane])->get(), v.root);
    EXPECT_EQ(rig.world().get<app::Parent>(v.geometries[kBase])->get(), v.links[0]);
    EXPECT_EQ(rig.world().get<app::Parent>(v.geometries[kUpper])->get(), v.links[1]);
    // The wrist camera is declared on fore, yet its entity is a child of the root and so does not
    // inherit the link's transform.
    EXPECT_EQ(rig.world().get<app::Parent>(v.cameras[0])->get(), v.root);
    const auto& index = *rig.world().get<render_toolkit::scene_selection::VisualEntityIndex>(v.geometries[kFore]);
    EXPECT_EQ(index.scene, scenes[1]);
    EXPECT_EQ(index.geometry, kFore);
}

// A quarter turn about x takes +y to +z. The capsule and the plane get it on their geometry
// entity, while the box keeps the identity.
TEST(InstanceVisuals, AxialShapesTurnAQuarterAboutX) {
    VisualRig rig;
    const auto scenes = rig.spawn(robot(), rig.assets_with({1, 1, 1, 1}), 1);
    const auto& v = rig.visualization(scenes[0]);
    const Eigen::Quaternionf quarter(Eigen::AngleAxisf(static_cast<float>(M_PI / 2), Eigen::Vector3f::UnitX()));
    EXPECT_TRUE(rig.world().get<app::Transform>(v.geometries[kUpper])->rotation.isApprox(quarter));
    EXPECT_TRUE(rig.world().get<app::Transform>(v.geometries[kPlane])->rotation.isApprox(quarter));
    EXPECT_TRUE(rig.world().get<app::Transform>(v.geometries[kBase])->rotation.isApprox(Eigen::Quaternionf::Identity()));
    // The turn follows any starting orientation: q * quarter.
    const Eigen::Quaternionf q = Eigen::Quaternionf(0.3f, -0.5f, 0.7f, 0.4f).normalized();
    auto capsule = shape(ShapeType::Capsule, {0.1f, 0.2f, 0});
    capsule.orientation = q;
    tsd::World world = rararerud_hl::testing::world_of({});
    world.hierarchy.geoms.push_back(capsule);
    VisualRig other;
    const auto single = other.spawn(io::render::testing::compile(world), other.assets_with({1}), 1);
    // The quarter turn applies first, in the shape's own frame, and q after it. The axis of q is
    // not along x, so quarter * q would be a different rotation and fail here.
    EXPECT_TRUE(other.world()
                    .get<app::Transform>(other.visualization(single[0]).geometries[0])
                    ->rotation.isApprox(q * quarter, 1e-5f));
}

// The range sits on the mesh, not on the geometry entity. The plane has none in either pass, and
// going over the camera limit takes it away from the box as well.
TEST(InstanceVisuals, VisibilityRangesFollowTheConfigExceptOnPlanesAndOverTheCameraLimit) {
    const auto model = robot();
    for (const bool limit : {false, true}) {
        SCOPED_TRACE(limit);
        VisualRig rig;
        // Set before spawning, when the ranges are made from the configuration. start_margin is
        // left alone and is expected at 0.01.
        rig.config().end_margin = {40.0f, 50.0f};
        InstanceVisualParams instance;
        instance.camera_limit_exceeded = limit;
        const auto& v = rig.visualization(rig.spawn(model, rig.assets_with({1, 1, 1, 1}), 1, {}, instance)[0]);
        EXPECT_EQ(rig.world().get<VisibilityRange>(rig.children(v.geometries[kPlane])[0]), nullptr);
        const auto* range = rig.world().get<VisibilityRange>(rig.children(v.geometries[kBase])[0]);
        if (limit) {
            EXPECT_EQ(range, nullptr);
        } else {
            ASSERT_NE(range, nullptr);
            EXPECT_EQ(range->start_margin, (render_toolkit::visual::MarginRange{0.01f, 0.01f}));
            EXPECT_EQ(range->end_margin, (render_toolkit::visual::MarginRange{40.0f, 50.0f}));
        }
    }
}

// Base names a material that casts no shadow and gets the marker. Upper names a material the scene
// lacks, which is no error and leaves its mesh unmarked. The frustum switch applies to the whole
// world, so the meshes of all four geometries are marked, the plane's included.
TEST(InstanceVisuals, MaterialsWithoutShadowAndTheFrustumSwitchMarkTheirMeshes) {
    tsd::World world = robot_scene();
    auto dull = io::render::testing::material("dull", {1, 1, 1, 1});
    dull.cast_shadow = false;
    world.assets.materials.emplace("dull", dull);
    world.hierarchy.bodies[0].link.geoms[0].visual.material = "dull";
    world.hierarchy.bodies[0].link.children[0].geoms[0].visual.material = "not in the scene";
    world.visual.no_frustum_cull = true;
    VisualRig rig;
    const auto& v = rig.visualization(rig.spawn(io::render::testing::compile(world), rig.assets_with({1, 1, 1, 1}), 1)[0]);
    EXPECT_NE(rig.world().get<NotShadowCaster>(rig.children(v.geometries[kBase])[0]), nullptr);
    EXPECT_EQ(rig.world().get<NotShadowCaster>(rig.children(v.geometries[kUpper])[0]), nullptr);
    for (app::Entity g : v.geometries) EXPECT_NE(rig.world().get<NoFrustumCulling>(rig.children(g)[0]), nullptr);
}

TEST(InstanceVisuals, TagEntitiesSitOnTheirCollidersJointsAndSites) {
    const auto model = robot();
    VisualRig rig;
    const auto& v = rig.visualization(rig.spawn(model, rig.assets_with({1, 1, 1, 1}), 1)[0]);
    const auto colliders = rig.with<ColliderGizmosTag>();
    ASSERT_EQ(colliders.size(), 4u);
    const auto& apparent = model.components().get<rararerud_hl::model::apparent::ApparentModel>();
    // The query order does not tell which tag belongs to which geometry, so each tag is identified
    // from its shape and parent before it is compared.
    for (app::Entity e : colliders) {
        const auto& tag = *rig.world().get<ColliderGizmosTag>(e);
        EXPECT_GE(tag.collider_count, 1u);
        const app::Entity parent = rig.world().get<app::Parent>(e)->get();
        // Base and fore are both boxes, so shape alone cannot separate them. The choice starts at
        // fore, the plane and the capsule are picked by shape, and a tag under links[0] is base.
        std::size_t geometry = kFore;
        if (tag.geometry.shape == ShapeType::InfinitePlane) geometry = kPlane;
        if (tag.geometry.shape == ShapeType::Capsule) geometry = kUpper;
        if (parent == v.links[0]) geometry = kBase;
        const app::Entity owners[] = {v.root, v.links[0], v.links[1], v.links[2]};
        EXPECT_EQ(parent, owners[geometry]);
        EXPECT_EQ(tag.first_collider, apparent.geom_low_maps[geometry].first_collider);
        // A fixed base's colliders belong to the world link.
        const bool moving = geometry == kUpper || geometry == kFore;
        // Ownership follows motion, not the entity tree: base has no joint, so the world owns its
        // colliders although the tag hangs from links[0].
        EXPECT_EQ(tag.owner, moving ? ColliderOwnerKind::link : ColliderOwnerKind::world) << geometry;
    }

    const auto joints = rig.with<JointGizmosTag>();
    ASSERT_EQ(joints.size(), 2u);
    for (app::Entity e : joints) {
        const auto& tag = *rig.world().get<JointGizmosTag>(e);
        // Kind 0 is the revolute hinge and 1 the slide. The hinge has no limit, so its lower and
        // upper are not checked; the slide carries the -0.1 to 0.3 set in robot_scene.
        if (tag.kind == 0) {
            EXPECT_EQ(tag.name, "hinge");
            EXPECT_EQ(tag.axis, Eigen::Vector3f::UnitY());
            EXPECT_FALSE(tag.limited);
            EXPECT_EQ(rig.world().get<app::Parent>(e)->get(), v.links[1]);
        } else {
            EXPECT_EQ(tag.kind, 1);
            EXPECT_TRUE(tag.limited);
            EXPECT_EQ(tag.lower, -0.1f);
            EXPECT_EQ(tag.upper, 0.3f);
            EXPECT_EQ(rig.world().get<app::Parent>(e)->get(), v.links[2]);
        }
    }

    const auto sites = rig.with<SiteGizmosTag>();
    ASSERT_EQ(sites.size(), 1u);
    EXPECT_EQ(rig.world().get<SiteGizmosTag>(sites[0])->name, "tip");
    EXPECT_EQ(rig.world().get<app::Parent>(sites[0])->get(), v.links[1]);
    const auto& site_pose = *rig.world().get<app::Transform>(sites[0]);
    EXPECT_EQ(site_pose.translation, Eigen::Vector3f(0, 0, 0.3f));
    // The site is a capsule and gets the same quarter turn as a capsule geometry, although
    // robot_scene gives it only a position.
    EXPECT_TRUE(site_pose.rotation.isApprox(Eigen::Quaternionf(Eigen::AngleAxisf(static_cast<float>(M_PI / 2), Eigen::Vector3f::UnitX()))));
}

// A single world's sun has a parent and covers groups 0 to 2 in bank 0 and in the plane's bank 1.
// With three worlds it has no parent and covers banks 0, 1 and 2 plus bank 3, where world 0's
// plane lies. The banks of the other two planes, starting at layers 32 and 40, are not in the
// list.
TEST(ModelVisuals, DirectionalLightsAreSharedOnceAcrossSeveralWorldsAndOwnedByASingleWorld) {
    const auto model = robot();
    struct Case {
        std::size_t worlds;
        bool parentless;
        std::vector<std::size_t> layers;
    };
    for (const Case& c : {Case{1, false, {0, 1, 2, 8, 9, 10}}, Case{3, true, {0, 1, 2, 8, 9, 10, 16, 17, 18, 24, 25, 26}}}) {
        SCOPED_TRACE(c.worlds);
        VisualRig rig;
        rig.spawn(model, rig.assets_with({1, 1, 1, 1}), c.worlds);
        const auto suns = directional_lights(rig);
        ASSERT_EQ(suns.size(), 1u);
        EXPECT_EQ(rig.world().get<app::Parent>(suns[0]) == nullptr, c.parentless);
        EXPECT_EQ(rig.world().get<app::RenderLayers>(suns[0])->layers(), c.layers);
        // The bulb belongs to a link and is spawned once per world, while the head light exists
        // once, as a child of the system camera.
        EXPECT_EQ(rig.with<rr::PointLight>().size(), c.worlds);
        const auto heads = rig.with<CameraHeadLight>();
        ASSERT_EQ(heads.size(), 1u);
        EXPECT_EQ(rig.world().get<app::Parent>(heads[0])->get(), rig.with<SystemCamera>().at(0));
        EXPECT_EQ(rig.world().get<rr::DirectionalLight>(heads[0])->illuminance, 1000.0f);
        EXPECT_FALSE(rig.world().get<rr::DirectionalLight>(heads[0])->shadows_enabled);
    }
}

// World 2's own layers are bank 2 and its raised bank 2 + 3 = 5, hence 16 to 18 and 40 to 42. With
// sharing on, the bulb instead gets the list that the shared sun has for three worlds.
TEST(ModelVisuals, WorldLightsUseTheirWorldsLayersUnlessShared) {
    const auto model = robot();
    for (const bool shared : {false, true}) {
        SCOPED_TRACE(shared);
        VisualRig rig;
        VisualSwitches switches;
        switches.share_lights_between_envs = shared;
        const auto scenes = rig.spawn(model, rig.assets_with({1, 1, 1, 1}), 3, switches);
        const app::Entity upper = rig.visualization(scenes[2]).links[1];
        std::vector<app::Entity> bulbs;
        for (app::Entity e : rig.with<rr::PointLight>()) {
            // Each world has a bulb on its own upper link, so the parent singles out the one in
            // the third world.
            if (rig.world().get<app::Parent>(e)->get() == upper) bulbs.push_back(e);
        }
        ASSERT_EQ(bulbs.size(), 1u);
        const std::vector<std::size_t> own{16, 17, 18, 40, 41, 42};
        const std::vector<std::size_t> system{0, 1, 2, 8, 9, 10, 16, 17, 18, 24, 25, 26};
        EXPECT_EQ(rig.world().get<app::RenderLayers>(bulbs[0])->layers(), shared ? system : own);
    }
}

// Two worlds make the sun a shared light. Only the switch given to spawn varies here; the sun's
// own shadow setting stays at the descriptor's default. The cascade configuration comes and goes
// with the shadows.
TEST(ModelVisuals, SharedLightShadowsNeedBothSwitches) {
    const auto model = robot();
    for (const bool shadow : {false, true}) {
        VisualRig rig;
        VisualSwitches switches;
        switches.enable_shadow = shadow;
        rig.spawn(model, rig.assets_with({1, 1, 1, 1}), 2, switches);
        const app::Entity sun = directional_lights(rig).at(0);
        EXPECT_EQ(rig.world().get<rr::DirectionalLight>(sun)->shadows_enabled, shadow);
        EXPECT_EQ(rig.world().get<rr::CascadeShadowConfig>(sun) != nullptr, shadow);
    }
}

// Both spawns go into the same application world. rig.system_camera was overwritten by the second
// one, so the comparison shows that the camera left is the new one, not just that a single camera
// remains.
TEST(ModelVisuals, SpawningAgainReplacesTheSharedLightsAndTheSystemCamera) {
    const auto model = robot();
    VisualRig rig;
    const auto assets = rig.assets_with({1, 1, 1, 1});
    rig.spawn(model, assets, 2);
    rig.spawn(model, assets, 2);
    EXPECT_EQ(directional_lights(rig).size(), 1u);
    EXPECT_EQ(rig.with<SystemCamera>(), std::vector<app::Entity>{rig.system_camera});
    EXPECT_EQ(rig.with<CameraHeadLight>().size(), 1u);
}

// A vector of length 1e-7 counts as no direction. The world's first light is the sun, and with two
// worlds it is handled once for all of them, so one message is expected and not one per world.
TEST(ModelVisuals, ASharedLightWithoutDirectionIsSkippedWithAnErrorNamingIt) {
    tsd::World world = robot_scene();
    world.hierarchy.lights[0].direction = {0, 1e-7f, 0};
    const auto model = io::render::testing::compile(std::move(world));
    // The capture starts before the spawn that logs the error. Where it cannot be installed, the
    // message checks are skipped and the absence of the light is still verified.
    vorrik_log::testing::LogCapture capture("zirivirid::visual");
    VisualRig rig;
    rig.spawn(model, rig.assets_with({1, 1, 1, 1}), 2);
    EXPECT_TRUE(directional_lights(rig).empty());
    if (capture.installed()) {
        const auto messages = capture.messages();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_NE(messages[0].find("'sun'"), std::string::npos) << messages[0];
    }
}

TEST(ModelVisuals, AModelWithoutItsVisualComponentsIsRefusedAndQueuesNothing) {
    const auto empty = rararerud_core::model::Model::make_default();
    VisualRig rig;
    // Counts entities of every kind, so a leftover shows whatever components it carries.
    const auto count = [&] {
        std::size_t n = 0;
        for ([[maybe_unused]] app::Entity e : rig.world().query<app::Entity>()) ++n;
        return n;
    };
    const std::size_t before = count();
    app::Commands commands = rig.world().commands();
    // The spawn functions are called directly, because rig.spawn would stop at the first error and
    // reach neither the second call nor the flush.
    VisualSystemParams params{commands, rig.config()};
    try {
        spawn_model_visuals(params, empty, io::render::SceneRenderAssets{}, rig.images(), 1, {});
        FAIL() << "no error";
    } catch (const VisualSpawnError& error) {
        EXPECT_NE(std::string(error.what()).find("Data not found: "), std::string::npos) << error.what();
        EXPECT_NE(std::string(error.what()).find("Visuals"), std::string::npos) << error.what();
    }
    InstanceVisualParams instance;
    instance.scene_entity = rig.world().spawn();
    EXPECT_THROW(spawn_instance_visuals(empty, io::render::SceneRenderAssets{}, {}, rig.images(), params, {}, instance),
                 VisualSpawnError);
    // Anything queued before the errors would turn into entities here. The one extra entity
    // allowed is the scene entity that the test spawned itself.
    rig.world().flush();
    EXPECT_EQ(count(), before + 1);
}

TEST(ModelVisuals, CameraSettingsComeFromTheModel) {
    tsd::World world = robot_scene();
    world.visual.z_near = 0.03f;
    world.visual.haze = std::array<float, 4>{0.1f, 0.2f, 0.3f, 1.0f};
    const auto model = io::render::testing::compile(std::move(world));
    const auto setting = camera::ShareCameraSetting::make(model, std::nullopt, std::nullopt, true, true, false);
    const auto& bound = model.components().get<rararerud_hl::model::WorldBound>();
    // Half the size of the model's bound on each axis: a bound from -1 to 3 gives 2. eval() turns
    // Eigen's lazy expression into a plain vector that can be compared.
    EXPECT_EQ(*setting.world_half_extent, ((bound.max - bound.min) / 2).eval());
    EXPECT_EQ(setting.up, Eigen::Vector3f::UnitZ());
    EXPECT_EQ(setting.z_near_factor, 0.03f);
    EXPECT_EQ(*setting.haze, Eigen::Vector4f(0.1f, 0.2f, 0.3f, 1.0f));
    EXPECT_FALSE(setting.ssao);
    EXPECT_TRUE(setting.ssgi);
}

TEST(ModelVisuals, CamerasToneMapWhenAskedOrWhenTheAmbientAlonePassesWhite) {
    // At the cameras' exposure (EV100 9.7) white is reached at about 998.
    struct Case {
        const char* what;
        float brightness;
        std::array<float, 3> color;
        tsd::visual::ToneMappingMethod method;
        bool tonemapping;
    };
    // Tone mapping is on when a method is chosen or when brightness times any one colour channel
    // passes white, 1.2 * 2^9.7 or about 998. 2000 * 0.6 = 1200 passes through green alone. 2000 *
    // 0.45 = 900 does not, although the three channels together reach 1500, so they are judged one
    // by one. The ACES case reaches only 100 and is on through its method.
    const Case cases[] = {
        {"the descriptor's default ambient", 2000.0f, {1.0f, 1.0f, 1.0f}, tsd::visual::ToneMappingMethod::None_, true},
        {"an MJCF-like ambient", 1000.0f, {0.1f, 0.1f, 0.1f}, tsd::visual::ToneMappingMethod::None_, false},
        {"a dim ambient asking for ACES", 100.0f, {1.0f, 1.0f, 1.0f}, tsd::visual::ToneMappingMethod::Aces, true},
        {"one channel past white", 2000.0f, {0.1f, 0.6f, 0.2f}, tsd::visual::ToneMappingMethod::None_, true},
        {"every channel below white", 2000.0f, {0.45f, 0.1f, 0.2f}, tsd::visual::ToneMappingMethod::None_, false},
    };
    for (const Case& c : cases) {
        tsd::World world = robot_scene();
        world.visual.ambient_light.brightness = c.brightness;
        world.visual.ambient_light.color = c.color;
        world.visual.tonemapping.method = c.method;
        const auto model = io::render::testing::compile(std::move(world));
        const auto setting = camera::ShareCameraSetting::make(model, std::nullopt, std::nullopt, false, false, false);
        EXPECT_EQ(setting.tonemapping, c.tonemapping) << c.what;
    }
}

TEST(ReservedTextures, SkyboxEnvironmentAndProbesNeedTheirTextures) {
    using render_toolkit::io::texture::TextureType;
    tsd::World world = robot_scene();
    tsd::visual::Probe probe;
    probe.texture = "room";
    probe.position = {1, 2, 3};
    tsd::visual::Probe unknown;
    unknown.texture = "missing";
    // At most one of these three can appear: no case supplies a texture called "missing", and the
    // last probe has no texture set.
    world.visual.probes = {probe, unknown, tsd::visual::Probe{}};
    const auto model = io::render::testing::compile(std::move(world));

    struct Case {
        const char* what;
        std::vector<std::pair<std::string, TextureType>> textures;
        bool skybox, environment;
        std::size_t probes;
    };
    // The name "skybox" is not enough, since an ordinary 2D image under it is not used. The
    // environment needs both the diffuse and the specular map. A probe needs its own texture and
    // the shared diffuse map, so the third case has "room" and still gets no probe.
    const Case cases[] = {
        {"nothing", {}, false, false, 0},
        {"ordinary skybox image", {{"skybox", TextureType::D2}}, false, false, 0},
        {"only the specular map", {{"spec_env_map", TextureType::EnvSpec}, {"room", TextureType::Probe}}, false, false, 0},
        {"everything",
         {{"skybox", TextureType::Skybox}, {"diff_env_map", TextureType::EnvDiff}, {"spec_env_map", TextureType::EnvSpec},
          {"room", TextureType::Probe}},
         true, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VisualRig rig;
        auto assets = rig.assets_with({1, 1, 1, 1});
        for (const auto& [name, type] : c.textures) {
            assets.textures.emplace(name, rig.images().add(rr::Image{}));
            assets.texture_types.emplace(name, type);
        }
        EXPECT_EQ(get_skybox_tex(assets).has_value(), c.skybox);
        EXPECT_EQ(get_envmap_tex(assets).has_value(), c.environment);
        rig.spawn(model, assets, 1);
        const auto probes = rig.with<rr::LightProbe>();
        ASSERT_EQ(probes.size(), c.probes);
        // The system camera carries a skybox and an environment light in exactly the cases where
        // the two getters above find their textures.
        const app::Entity free = rig.with<SystemCamera>().at(0);
        EXPECT_EQ(rig.world().get<rr::Skybox>(free) != nullptr, c.skybox);
        EXPECT_EQ(rig.world().get<rr::EnvironmentMapLight>(free) != nullptr, c.environment);
        if (c.probes == 1) {
            EXPECT_EQ(rig.world().get<app::Transform>(probes[0])->translation, Eigen::Vector3f(1, 2, 3));
            // The probe takes its diffuse part from the scene-wide map and only its specular part
            // from its own texture.
            EXPECT_EQ(rig.world().get<rr::EnvironmentMapLight>(probes[0])->diffuse_map, assets.textures.at("diff_env_map"));
            EXPECT_EQ(rig.world().get<rr::EnvironmentMapLight>(probes[0])->specular_map, assets.textures.at("room"));
        }
    }
}

// Both spawns use the same assets and each can make the probe, so one left over from the first
// would raise the count to 2.
TEST(ReservedTextures, ProbesOfAnEarlierSpawnGo) {
    tsd::World world = robot_scene();
    tsd::visual::Probe probe;
    probe.texture = "room";
    world.visual.probes = {probe};
    const auto model = io::render::testing::compile(std::move(world));
    VisualRig rig;
    auto assets = rig.assets_with({1, 1, 1, 1});
    // No texture types are recorded here and one probe is still expected, so finding a probe's
    // textures must not depend on their types.
    for (const char* name : {"diff_env_map", "spec_env_map", "room"}) assets.textures.emplace(name, rig.images().add(rr::Image{}));
    rig.spawn(model, assets, 1);
    rig.spawn(model, assets, 1);
    EXPECT_EQ(rig.with<rr::LightProbe>().size(), 1u);
}

}  // namespace
}  // namespace zirivirid::visual::testing
