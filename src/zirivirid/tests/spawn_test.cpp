/*
 * Spawns small compiled models into a headless test app and checks what the world holds
 * afterwards: scene roots, physics worlds, resources, events, log lines and errors. Most tests
 * build a tsd::World, compile it, and pass it with a list of entries to a Spawner, whose observers
 * and error handler record what the command announced. Spawning is queued as a command and takes
 * effect at the flush, so results are read only after that. A second spawn in the same app
 * replaces the first scene, or leaves it in place when it is refused, and several tests compare
 * the roots before and after. The last tests cover reloading, resetting and loading from a file.
 */
#include "test_support/simulator/app_fixture.hpp"
#include "render_assets_fixture.hpp"

#include <zirivirid/command/scene_commands.hpp>
#include <zirivirid/event.hpp>
#include <zirivirid/gizmos/settings.hpp>
#include <zirivirid/io/tsd/loading.hpp>
#include <zirivirid/render/render_world.hpp>
#include <zirivirid/scene/asset_ready_tsd.hpp>
#include <zirivirid/scene/scene_plugin.hpp>
#include <zirivirid/scene/spawn.hpp>
#include <zirivirid/ui/scenes.hpp>
#include <zirivirid/visual/scene_visualization.hpp>

#include <rararerud_hl/model/visual.hpp>
#include <render_platform/render/camera_settings.hpp>
#include <render_platform/render/light.hpp>
#include <zirivirid/render/environment.hpp>
#include <zirivirid/ui/selection_info.hpp>
#include <rararerud_core/pipeline/constraints/constraints.hpp>
#include <rararerud_hl/compile/worldbound.hpp>
#include <render_toolkit/scene/scene_meta.hpp>
#include <render_toolkit/simple_env/simple_env.hpp>
#include <render_toolkit/ssgi/screen_space_global_illumination.hpp>
#include <render_toolkit/visual/visual_config.hpp>
#include <tarquen_editor/editor.hpp>
#include <vorrik_log/testing/log_capture.hpp>

#include <rararerud_hl/model/file_info.hpp>
#include <test_support/scratch_directory.hpp>

#include <gtest/gtest.h>

#include <fstream>

#include <algorithm>
#include <string>
#include <vector>

namespace zirivirid::testing {
namespace {

using command::SpawnSceneFromModel;
using io::SceneInstanceSettings;
using io::SceneLoadingSettings;
using event::SceneLoadEvent;

// Cameras get distinct names and stand one unit apart along x, so two of them are "c0" at x = 1
// and "c1" at x = 2. These cameras belong to the model, so each spawned entry brings its own set:
// the number in the app is this count times the number of entries.
tsd::World pendulum_with(std::size_t cameras, std::vector<tsd::keyframe::Keyframe> keyframes = {}) {
    tsd::World world = pendulum_world();
    for (std::size_t i = 0; i < cameras; ++i) {
        tsd::visual::Camera camera;
        camera.name = "c" + std::to_string(i);
        camera.position = {1.0f + float(i), 0, 1};
        world.hierarchy.cameras.push_back(camera);
    }
    world.keyframes = std::move(keyframes);
    return world;
}

// Takes the world by value and moves it into the compiler, so a caller that passes an lvalue keeps
// its own copy.
rararerud_core::model::Model compiled(tsd::World world) {
    return compile(std::move(world));
}

// One entry per flag, in order, with the index as x offset: {false, true, true} gives three
// entries at x = 0, 1 and 2, of which the last two are simulated. The tests recognise an entry's
// root by that offset.
SceneLoadingSettings entries(std::vector<bool> simulate) {
    SceneLoadingSettings out;
    // Whatever entries the defaults hold are dropped first, so the list has exactly the length of
    // the flags, and an empty list of flags asks for no scene at all.
    out.instances.clear();
    for (std::size_t i = 0; i < simulate.size(); ++i) {
        out.instances.push_back(SceneInstanceSettings{.offset = {float(i), 0, 0}, .simulate = simulate[i]});
    }
    return out;
}

/// What a spawn announced and which command errors it raised.
struct Spawner {
    // The callbacks capture this and write into the members below, so a Spawner has to stay where
    // it was built; the tests keep it as a local variable and never copy or move it.
    Spawner() {
        test.app.add_observer(rp::observer("test::spawned", [this](rp::Trigger<event::SceneSpawnedEvent> e) {
            spawned.push_back(e.event());
        }));
        test.app.add_observer(rp::observer("test::steps", [this](rp::Trigger<SceneLoadEvent> e) {
            steps.push_back(e.event());
        }));
        // A failing command does not throw out of flush: its error arrives here and is stored as
        // "command name: message", the form the refusal tests match against.
        test.app.world().set_error_handler([this](std::string_view name, const std::exception& error) {
            errors.push_back(std::string(name) + ": " + error.what());
        });
    }
    // Flushes at once, so when this returns the command has run and its events and errors are in
    // the lists. With std::nullopt for the settings the command chooses its own entries.
    void spawn(rararerud_core::model::Model model, std::optional<SceneLoadingSettings> settings) {
        test.app.world().commands().queue(SpawnSceneFromModel{{}, std::move(settings), std::move(model)});
        test.app.world().flush();
    }
    // Returns a copy of the list, so a value taken before a second spawn still names the old roots
    // once the resource has changed.
    std::vector<rp::Entity> roots() { return test.app.world().resource<render::RenderWorld>().scenes; }

    TestApp test;
    // The three lists grow over the life of the Spawner and are not emptied between spawns; tests
    // look at back(), count the entries, or clear a list themselves.
    std::vector<event::SceneSpawnedEvent> spawned;
    std::vector<SceneLoadEvent> steps;
    std::vector<std::string> errors;
};

TEST(SpawnFromModel, EntriesGetRootsAndOnlySimulatedOnesGetWorlds) {
    const struct {
        std::vector<bool> simulate;
        // The world indices the event should announce. They count simulated entries only, so
        // {false, true, true} expects {0, 1} and not {1, 2}; an empty list still clears the old
        // scene and reports zero instances.
        std::vector<std::size_t> worlds;
    } cases[] = {{{}, {}}, {{false, true, true}, {0, 1}}, {{true}, {0}}};
    for (const auto& c : cases) {
        vorrik_log::testing::LogCapture log(scene::kLogTarget);
        Spawner spawner;
        // Two simulated entries go in first, so that the spawn under test has roots and worlds to
        // replace.
        spawner.spawn(compiled(pendulum_with(1)), entries({true, true}));
        const std::vector<rp::Entity> old = spawner.roots();
        spawner.spawn(compiled(pendulum_with(1)), entries(c.simulate));
        ASSERT_TRUE(spawner.errors.empty()) << spawner.errors.front() << spawner.errors.size();
        rp::World& world = spawner.test.app.world();
        for (rp::Entity gone : old) EXPECT_FALSE(world.is_alive(gone)) << "the old scene is cleared";

        const std::vector<rp::Entity> roots = spawner.roots();
        ASSERT_EQ(roots.size(), c.simulate.size());
        ASSERT_EQ(spawner.spawned.size(), 2u);
        EXPECT_EQ(spawner.spawned.back().instances, c.worlds);
        EXPECT_EQ(spawner.spawned.back().scenes, roots);
        EXPECT_EQ(spawner.test.sim().instances.items.size(), c.worlds.size());
        EXPECT_TRUE(spawner.test.sim().model().has_value());
        // Runs over the worlds while i runs over the roots, as the two numberings drift apart at
        // the first entry that is not simulated. For {false, true, true} root 1 must point to
        // world 0 and root 2 to world 1, while root 0 has no marker and no gizmos.
        std::size_t next_world = 0;
        for (std::size_t i = 0; i < roots.size(); ++i) {
            EXPECT_TRUE(world.has<scene::SceneVisualization>(roots[i])) << i;
            EXPECT_EQ(world.get<render_toolkit::scene::SceneMeta>(roots[i])->offset.x(), float(i));
            const auto* marker = world.get<scene::SyncSceneVisualFromPhysics>(roots[i]);
            EXPECT_EQ(marker != nullptr, bool(c.simulate[i])) << i;
            EXPECT_EQ(world.has<gizmos::MultibodyGizmos>(roots[i]), bool(c.simulate[i])) << i;
            if (marker != nullptr) {
                EXPECT_EQ(marker->world, next_world++);
            }
        }
        // The capture may not be in place, in which case there are no messages to look at and only
        // this part is skipped.
        if (log.installed()) {
            const auto messages = log.messages();
            EXPECT_EQ(messages.back(), fmt::format("WorldModel and {} instances spawned", c.worlds.size()));
        }
    }
}

TEST(SpawnFromModel, WithoutSettingsOneWorldAtTheOriginAndThePausedEditorPausesIt) {
    Spawner spawner;
    spawner.test.app.insert_resource(tarquen_editor::Editor{.paused = true});
    // A stale list with a selection beyond the new one: the spawn has to replace the names and
    // also put the selection back to 0, since index 3 would lie outside two keyframes.
    spawner.test.app.insert_resource(ui::scenes::KeyframeConfig{{"old"}, 3});
    spawner.spawn(compiled(pendulum_with(0, {tsd::keyframe::Keyframe{.name = "rest"}, tsd::keyframe::Keyframe{}})),
                  std::nullopt);
    ASSERT_EQ(spawner.roots().size(), 1u);
    EXPECT_EQ(spawner.test.app.world().get<render_toolkit::scene::SceneMeta>(spawner.roots()[0])->offset,
              Eigen::Vector3f::Zero());
    ASSERT_EQ(spawner.test.sim().instances.items.size(), 1u);
    EXPECT_TRUE(spawner.test.world(0).paused);
    const auto& keyframes = spawner.test.app.world().resource<ui::scenes::KeyframeConfig>();
    // The second keyframe has no name and is listed under its index, "1".
    EXPECT_EQ(keyframes.names, (std::vector<std::string>{"rest", "1"}));
    EXPECT_EQ(keyframes.selected, 0u);
    // The model has no cameras, so there is none to become the main one.
    EXPECT_FALSE(spawner.test.app.world().resource<render::RenderWorld>().main_camera.has_value());
}

TEST(SpawnFromModel, ThirtyTwoCamerasSwitchTheVisibilityRangesOff) {
    // With 8 cameras per entry, 3 entries make 24 cameras and stay under the limit of 31, while 4
    // make 32 and pass it. The message must come exactly once for the whole spawn, not once for
    // each scene or camera.
    for (const std::size_t scenes : {3u, 4u}) {
        vorrik_log::testing::LogCapture log(scene::kLogTarget);
        Spawner spawner;
        std::vector<bool> simulate(scenes, true);
        spawner.spawn(compiled(pendulum_with(8)), entries(simulate));
        ASSERT_TRUE(spawner.errors.empty()) << spawner.errors.front() << spawner.errors.size();
        if (!log.installed()) continue;
        const auto messages = log.messages();
        const bool said = std::ranges::count(messages, "Scene camera count(32) exceeds the defined limit of 31. Disable "
                                                       "[visilibity_range] component.") == 1;
        EXPECT_EQ(said, scenes == 4) << scenes;
    }
}

TEST(SpawnFromModel, ResourcesAndEventsOfASpawn) {
    for (const bool near_clip : {true, false}) {
        Spawner spawner;
        // One list shared by three observers, so that it records the order in which the different
        // events arrive and not just that each came.
        std::vector<std::string> events;
        std::vector<render::ProbeInfo> probes;
        rp::App& app = spawner.test.app;
        app.add_observer(rp::observer("test::order_spawned", [&events](rp::Trigger<event::SceneSpawnedEvent>) {
            events.push_back("spawned");
        }));
        app.add_observer(rp::observer("test::order_probes", [&](rp::Trigger<render::SaveProbeInfoEvent> e) {
            events.push_back("probes");
            probes = e.event().probes;
        }));
        app.add_observer(rp::observer("test::order_names", [&events](rp::Trigger<ui::selection_info::AssetsHandleKeyEvent>) {
            events.push_back("names");
        }));
        tsd::World world = pendulum_with(0);
        // The flag in the model is a negative one: near_clip true means disable_near_clip false,
        // and only then does the config have a start margin.
        world.visual.disable_near_clip = !near_clip;
        world.visual.z_far = 20.0f;
        world.visual.dir_shadow_size = 512;
        world.visual.point_shadow_size = 256;
        world.visual.bv_color = {0.1f, 0.2f, 0.3f, 0.4f};
        world.visual.probes = {tsd::visual::Probe{.position = {1, 2, 3}, .scale = {4, 5, 6}}};
        spawner.spawn(compiled(std::move(world)), std::nullopt);
        ASSERT_TRUE(spawner.errors.empty()) << spawner.errors.front();
        EXPECT_EQ(events, (std::vector<std::string>{"spawned", "probes", "names"}));
        ASSERT_EQ(probes.size(), 1u);
        EXPECT_EQ(probes[0].position, Eigen::Vector3f(1, 2, 3));
        EXPECT_EQ(probes[0].scale, Eigen::Vector3f(4, 5, 6));

        rp::World& ecs = app.world();
        const auto& model = *spawner.test.sim().model();
        const auto& bound = model.components().get<rararerud_hl::model::WorldBound>();
        // Half the diagonal of the model's world bound. The clip distances in the model are
        // relative to this length: z_far = 20 puts the end margin between 19.9 r and 20 r, so a
        // model twice as large is drawn twice as far.
        const float r = 0.5f * (bound.max - bound.min).norm();
        const auto& config = ecs.resource<render_toolkit::visual::VisualConfig>();
        EXPECT_FLOAT_EQ(config.end_margin.start, 19.9f * r);
        EXPECT_FLOAT_EQ(config.end_margin.end, 20.0f * r);
        EXPECT_EQ(config.group_visibility_mask, 7u);
        // The margin is an optional, and an absent one stands for no near clipping; its value is
        // read only in the branch where it must exist.
        EXPECT_EQ(config.start_margin.has_value(), near_clip);
        if (near_clip) {
            EXPECT_FLOAT_EQ(config.start_margin->end, 0.02f * r);
        }
        EXPECT_EQ(ecs.resource<render_platform::render::DirectionalLightShadowMap>().size, 512u);
        EXPECT_EQ(ecs.resource<render_platform::render::PointLightShadowMap>().size, 256u);
        EXPECT_EQ(ecs.resource<gizmos::GizmosSettings>().bounding_volume_color, (std::array{0.1f, 0.2f, 0.3f, 0.4f}));
        EXPECT_EQ(model.components().get<rararerud_core::pipeline::constraints::ConstraintsReportModel>().flag, 1);
    }
}

// Calls scene::spawn_from_model directly instead of queueing the command, so that the window size
// can be given as an argument. No window and a window of 0 x 0 are different cases: the first
// reports None, the second counts zero pixels and keeps the scale of 2. At 4000 x 3000 there are
// 12,000,000 pixels, and the scale goes from 2 to 4 with a line of its own before the summary.
TEST(SpawnFromModel, TheWindowSizeChoosesTheSsgiResolution) {
    const struct {
        std::optional<scene::WindowSize> window;
        std::vector<std::string> lines;
    } cases[] = {
        {std::nullopt, {"ssgi: scene load effective resolution_scale None for window None"}},
        {scene::WindowSize{0, 0}, {"ssgi: scene load effective resolution_scale Some(2) for window Some((0, 0))"}},
        {scene::WindowSize{4000, 3000},
         {"ssgi: auto-downgrading resolution_scale 2 -> 4 at scene load for 12000000 render pixels",
          "ssgi: scene load effective resolution_scale Some(4) for window Some((4000, 3000))"}},
    };
    for (const auto& c : cases) {
        vorrik_log::testing::LogCapture log(scene::kLogTarget);
        TestApp test;
        rp::World& world = test.app.world();
        // The commands of the spawn collect in this local queue and not in the world's own, so
        // they take effect only at apply_commands below.
        rp::CommandQueue queue;
        rp::Commands commands(queue, world);
        scene::SpawnSceneParams params{world.resource_mut<RarareRud>().write(),
                                       world.resource<rp::AssetServer>(),
                                       world.resource_mut<rp::Assets<render_platform::render::Image>>().write(),
                                       nullptr,
                                       nullptr,
                                       visual::VisualSystemParams{commands, world.resource_mut<render_toolkit::visual::VisualConfig>().write()},
                                       world.resource_mut<render::RenderWorld>().write(),
                                       world.resource_mut<gizmos::GizmosSettings>().write()};
        SceneLoadingSettings settings;
        scene::spawn_from_model(compiled(pendulum_with(0)), {}, params, settings, c.window);
        // The settings are passed by reference and their entries are consumed, so a caller that
        // wants them afterwards has to keep a copy.
        EXPECT_TRUE(settings.instances.empty()) << "the entries are taken out";
        world.apply_commands(queue);
        if (!log.installed()) continue;
        // Other lines are logged under the same target, so only those with the ssgi prefix are
        // compared, in their order.
        std::vector<std::string> ssgi;
        for (const std::string& line : log.messages()) {
            if (line.starts_with("ssgi: ")) ssgi.push_back(line);
        }
        EXPECT_EQ(ssgi, c.lines);
    }
}

// The model has one point light and is spawned twice. Sharing leaves one light even though the
// second entry asks for its own; without sharing, the second entry's spawn_lights decides between
// two lights and one.
TEST(SpawnFromModel, SharedLightsComeOnlyWithTheFirstScene) {
    const struct {
        bool share;
        bool second_spawns_lights;
        std::size_t lights;
    } cases[] = {{true, true, 1}, {false, true, 2}, {false, false, 1}};
    for (const auto& c : cases) {
        Spawner spawner;
        tsd::World world = pendulum_with(0);
        tsd::visual::Light point;
        point.name = "bulb";
        point.type_.value = tsd::visual::PointLightDesc{};
        point.position = {0, 0, 2};
        world.hierarchy.lights = {point};
        SceneLoadingSettings settings = entries({true, true});
        settings.share_lights_between_envs = c.share;
        settings.instances[1].spawn_lights = c.second_spawns_lights;
        spawner.spawn(compiled(std::move(world)), settings);
        ASSERT_TRUE(spawner.errors.empty()) << spawner.errors.front();
        std::size_t lights = 0;
        for (const rp::Entity light :
             spawner.test.app.world().query<rp::Entity, rp::With<render_platform::render::PointLight>>()) {
            // Only the number of lights matters; the cast marks the loop variable as used on
            // purpose.
            static_cast<void>(light);
            ++lights;
        }
        EXPECT_EQ(lights, c.lights) << "share " << c.share << ", second " << c.second_spawns_lights;
    }
}

TEST(SpawnFromModel, MoreThanAHundredScenesSimplifyTheRenderMeshes) {
    // A 40 x 40 grid of quads: 3,200 triangles.
    tsd::assets::MeshData sheet;
    // 41 vertices along a side make 40 quads, and 40 * 40 * 2 gives 3,200 triangles.
    constexpr std::uint32_t kSide = 41;
    for (std::uint32_t j = 0; j < kSide; ++j) {
        for (std::uint32_t i = 0; i < kSide; ++i) {
            const float x = 0.02f * float(i), y = 0.02f * float(j);
            // The height varies over the sheet, so it is not a plane that a couple of triangles
            // could replace without loss.
            sheet.vertices.emplace_back(x, y, 0.05f * std::sin(6 * x) * std::cos(4 * y));
        }
    }
    std::vector<tsd::assets::Triangle> triangles;
    for (std::uint32_t j = 0; j + 1 < kSide; ++j) {
        for (std::uint32_t i = 0; i + 1 < kSide; ++i) {
            // Index of the quad's first corner, with vertices stored row by row. For i = 2, j = 1
            // it is 43, and the two triangles are (43, 44, 84) and (44, 85, 84), both wound the
            // same way round. The loops stop one short of kSide because the last row and column
            // have no neighbour beyond them.
            const std::uint32_t a = j * kSide + i;
            triangles.push_back({a, a + 1, a + kSide});
            triangles.push_back({a + 1, a + kSide + 1, a + kSide});
        }
    }
    sheet.triangles = std::move(triangles);
    // The two sides of the threshold: 100 scenes keep the full mesh, 101 are the first count to
    // simplify it.
    for (const std::size_t scenes : {100u, 101u}) {
        Spawner spawner;
        tsd::World world;
        io::render::testing::add_mesh_asset(world, "sheet", sheet);
        world.hierarchy.geoms.push_back(io::render::testing::geom(tsd::multibody::geom::ShapeType::Mesh, {1, 1, 1}));
        world.hierarchy.geoms.back().mesh = "sheet";
        // No entry is simulated: the meshes are drawn for each scene without a physics world,
        // which spares the test a hundred simulations.
        spawner.spawn(io::render::testing::compile(std::move(world)), entries(std::vector<bool>(scenes, false)));
        ASSERT_TRUE(spawner.errors.empty()) << spawner.errors.front();
        spawner.test.frame(kStep);  // the asset server stores the new meshes
        rp::World& ecs = spawner.test.app.world();
        const auto& meshes = ecs.resource<rp::Assets<render_platform::render::Mesh>>();
        std::size_t indices = 0;
        std::size_t shown = 0;
        for (const auto& mesh : ecs.query<const render_platform::render::Mesh3d>()) {
            const render_platform::render::Mesh* stored = meshes.get(mesh.mesh);
            ASSERT_NE(stored, nullptr);
            // Holds the count of the mesh seen last; shown makes sure that there was one mesh for
            // each scene, so the value is not left at its initial 0.
            indices = stored->indices.size();
            ++shown;
        }
        EXPECT_EQ(shown, scenes) << "one mesh per scene";
        if (scenes == 100) {
            EXPECT_EQ(indices, 3u * 3200u);
        } else {
            EXPECT_GT(indices, 0u);
            // At most 15 percent of the indices: 9,600 * 15 / 100 = 1,440, or 480 triangles. The
            // multiplication has to come first, since 15u / 100u alone is 0 in integer arithmetic.
            EXPECT_LE(indices, 3u * 3200u * 15u / 100u);
        }
    }
}

// The simple environment takes the model's ambient light: brightness becomes the intensity, and
// the colour gains an alpha of 1.
TEST(SpawnFromModel, WithoutEnvironmentMapsTheSimpleEnvironmentIsOn) {
    Spawner spawner;
    tsd::World world = pendulum_with(0);
    world.visual.ambient_light = {.brightness = 321.0f, .color = {0.25f, 0.5f, 0.75f}};
    spawner.spawn(compiled(std::move(world)), std::nullopt);
    const auto& env = spawner.test.app.world().resource<render_toolkit::simple_env::SimpleEnvConfig>();
    EXPECT_TRUE(env.enabled);
    EXPECT_EQ(env.intensity, 321.0f);
    EXPECT_EQ(env.color, Eigen::Vector4f(0.25f, 0.5f, 0.75f, 1.0f));
}

TEST(SpawnFromModel, BothEnvironmentMapsBringNoSimpleEnvironment) {
    for (const bool both : {true, false}) {
        Spawner spawner;
        tsd::World world = pendulum_with(0);
        for (const char* name : {"diff_env_map", "spec_env_map"}) {
            // In the second round only the diffuse map is added, which shows that one map out of
            // two is not enough to do without the simple environment.
            if (!both && std::string_view(name) == "spec_env_map") continue;
            tsd::visual::Texture map;
            map.source.value = tsd::visual::TextureSource::Dynamic{{.width = 4, .height = 4, .channels = 4}};
            world.assets.textures.emplace(name, map);
        }
        spawner.spawn(compiled(std::move(world)), std::nullopt);
        ASSERT_TRUE(spawner.errors.empty()) << spawner.errors.front();
        // Clearing the old scene drops its simple environment; only a scene
        // without both maps brings one of its own.
        const auto* env = spawner.test.app.world().get_resource<render_toolkit::simple_env::SimpleEnvConfig>();
        // A missing resource and a disabled one count the same here, as neither lights the scene.
        EXPECT_EQ(env != nullptr && env->enabled, !both);
    }
}

// The missing part has to be noticed before the old scene is cleared. Otherwise the failure would
// leave an app without either scene, and the roots and the two worlds checked at the end would be
// gone.
TEST(SpawnFromModel, AModelMissingAPartIsRefusedAndThePreviousSceneStays) {
    Spawner spawner;
    spawner.spawn(compiled(pendulum_with(1)), entries({true, true}));
    const std::vector<rp::Entity> before = spawner.roots();

    rararerud_core::model::Model broken = compiled(pendulum_with(1));
    broken.components_mut().remove<rararerud_hl::model::visual::Visuals>();
    spawner.spawn(std::move(broken), entries({true}));
    // The failure is reported twice, as one command error that names the command and the missing
    // type, and as a Failed step for those who follow the loading.
    ASSERT_EQ(spawner.errors.size(), 1u);
    EXPECT_NE(spawner.errors[0].find("zirivirid::command::SpawnSceneFromModel"), std::string::npos);
    EXPECT_NE(spawner.errors[0].find("Type not found: rararerud_hl::model::visual::Visuals"), std::string::npos)
        << spawner.errors[0];
    ASSERT_FALSE(spawner.steps.empty());
    EXPECT_EQ(spawner.steps.back().step, SceneLoadEvent::Step::Failed);
    EXPECT_EQ(spawner.roots(), before);
    // Equal lists show only that the resource was left alone; the entities behind it could still
    // have been despawned, so each is checked as well.
    for (rp::Entity root : before) EXPECT_TRUE(spawner.test.app.world().is_alive(root));
    EXPECT_EQ(spawner.test.sim().instances.items.size(), 2u);
}

// The message names the parameter field as well as the resource type, and the command stops before
// it has set a model or added a root.
TEST(SpawnFromModel, AMissingSpawnResourceFailsTheCommandNamingTheField) {
    Spawner spawner;
    spawner.test.app.world().remove_resource<gizmos::GizmosSettings>();
    spawner.spawn(compiled(pendulum_with(0)), std::nullopt);
    EXPECT_EQ(spawner.errors, std::vector<std::string>{
                                  "zirivirid::command::SpawnSceneFromModel: Resource does not exist: "
                                  "zirivirid::command::SpawnSceneParams::gizmos_settings (zirivirid::gizmos::GizmosSettings)"});
    EXPECT_FALSE(spawner.test.sim().model().has_value());
    EXPECT_TRUE(spawner.roots().empty());
}

TEST(SpawnSceneFromAssetReadyTsd, CompilesAndSpawnsOrReportsTheCompileFailure) {
    Spawner spawner;
    spawner.spawn(compiled(pendulum_with(0)), std::nullopt);
    const std::vector<rp::Entity> before = spawner.roots();

    tsd::World bad = pendulum_with(0);
    tsd::multibody::geom::Geometry mesh;
    mesh.shape = tsd::multibody::geom::ShapeType::Mesh;
    // No mesh of this name is among the assets, so the world can be built but does not compile.
    mesh.mesh = "nowhere";
    bad.hierarchy.bodies.at(0).link.children.at(0).geoms.push_back(mesh);
    rp::World& world = spawner.test.app.world();
    world.commands().queue(scene::SpawnSceneFromAssetReadyTsd{{}, std::move(bad), "scenes/robot.urdf", entries({true}), {}});
    world.flush();
    ASSERT_FALSE(spawner.steps.empty());
    EXPECT_EQ(spawner.steps.back().step, SceneLoadEvent::Step::Failed);
    // rfind with position 0 looks at the start of the string only, so this is a test for the
    // prefix; the compiler's own message follows it.
    EXPECT_EQ(spawner.steps.back().message.rfind("Failed to compile scene: ", 0), 0u) << spawner.steps.back().message;
    EXPECT_EQ(spawner.roots(), before);

    // Drops the steps of the failed attempt, so that the sequence compared below belongs to this
    // spawn alone.
    spawner.steps.clear();
    world.commands().queue(scene::SpawnSceneFromAssetReadyTsd{{}, pendulum_with(0), "scenes/robot.urdf", entries({true, false}), {}});
    world.flush();
    std::vector<SceneLoadEvent::Step> steps;
    for (const auto& step : spawner.steps) steps.push_back(step.step);
    EXPECT_EQ(steps, (std::vector<SceneLoadEvent::Step>{SceneLoadEvent::Step::CompilingModel,
                                                        SceneLoadEvent::Step::ModelCompiled,
                                                        SceneLoadEvent::Step::PreparingEntities}));
    EXPECT_EQ(spawner.roots().size(), 2u);
    EXPECT_EQ(world.get<render_toolkit::scene::SceneMeta>(spawner.roots()[0])->path, "scenes/robot.urdf");

    world.commands().queue(scene::SpawnSceneFromAssetReadyTsd{{}, pendulum_with(0), "/", entries({true}), {}});
    world.flush();
    // A path without a parent is refused with a message of its own, and the two roots of the spawn
    // before it stay.
    EXPECT_EQ(spawner.steps.back().message, "Path has no parent: /");
    EXPECT_EQ(spawner.roots().size(), 2u);
}

TEST(SceneCommands, SsgiOnCopiesTheConfiguredBlockOntoEveryCamera) {
    Spawner spawner;
    tsd::World world = pendulum_with(2);
    world.visual.ssgi.active = true;
    world.visual.ssgi.intensity = 3.0f;
    spawner.spawn(compiled(std::move(world)), entries({true, true}));
    rp::World& ecs = spawner.test.app.world();
    const auto& config = ecs.resource<render_toolkit::visual::VisualConfig>();
    ASSERT_TRUE(config.ssgi_enabled);
    std::size_t cameras = 0;
    for (auto [entity, ssgi] : ecs.query<rp::Entity, const render_toolkit::ssgi::ScreenSpaceGlobalIllumination>()) {
        EXPECT_EQ(ssgi, config.ssgi);
        EXPECT_TRUE(ecs.has<render_platform::render::DepthPrepassDoubleBuffer>(entity)) << "its temporal passes read last frame's depth";
        ++cameras;
    }
    // Two cameras in each of two entries make four. The bound is a lower one, as a camera outside
    // the model may carry the block too.
    EXPECT_GE(cameras, 4u);
}

// What a reload keeps is the file, its source and, for each entry, the offset, simulate and
// spawn_lights. The scene-wide switches are set to false here and come back as true, so they are
// not carried over. Entry 1 differs from its neighbours in both flags, so entries in the wrong
// order would show.
TEST(SceneCommands, ReloadAsksForTheSameFileSourceAndWorlds) {
    for (const std::optional<std::string>& source : {std::optional<std::string>("pkg"), std::optional<std::string>()}) {
        Spawner spawner;
        tsd::World world = pendulum_with(0);
        world.source_path = "scenes/robot.urdf";
        SceneLoadingSettings settings = entries({true, false, true, true});
        settings.instances[1].spawn_lights = false;
        settings.enable_ssao = false;
        settings.share_lights_between_envs = false;
        rp::World& ecs = spawner.test.app.world();
        ecs.commands().queue(SpawnSceneFromModel{source ? rp::AssetSourceId(*source) : rp::AssetSourceId(), settings,
                                                 compiled(std::move(world))});
        ecs.flush();
        const std::optional<command::ReloadRequest> request = command::reload_request(ecs);
        ASSERT_TRUE(request.has_value());
        // The request joins source and path into one string, with the bare path for the default
        // source; the loading task further down holds the two apart again.
        EXPECT_EQ(request->path, source ? "pkg://scenes/robot.urdf" : "scenes/robot.urdf");
        ASSERT_EQ(request->settings.instances.size(), 4u);
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(request->settings.instances[i].offset, settings.instances[i].offset) << i;
            EXPECT_EQ(request->settings.instances[i].simulate, settings.instances[i].simulate) << i;
            EXPECT_EQ(request->settings.instances[i].spawn_lights, settings.instances[i].spawn_lights) << i;
        }
        EXPECT_TRUE(request->settings.enable_ssao) << "the six switches take their defaults";
        EXPECT_TRUE(request->settings.share_lights_between_envs);

        ecs.commands().queue(command::ReloadModelFile{});
        ecs.flush();
        EXPECT_TRUE(spawner.errors.empty()) << spawner.errors.front();
        const auto* task = ecs.get_resource<io::tsd::TsdLoadingTask>();
        ASSERT_NE(task, nullptr) << "the reload loads the file";
        EXPECT_EQ(task->path, std::optional<std::filesystem::path>("scenes/robot.urdf"));
        EXPECT_EQ(task->source, source ? rp::AssetSourceId(*source) : rp::AssetSourceId());
        EXPECT_EQ(task->settings.instances.size(), 4u);
    }
    // A model that came from memory has no file to go back to: there is no request, and the reload
    // command does nothing and raises no error.
    Spawner in_memory;
    in_memory.spawn(compiled(pendulum_with(0)), std::nullopt);
    EXPECT_FALSE(command::reload_request(in_memory.test.app.world()).has_value());
    in_memory.test.app.world().commands().queue(command::ReloadModelFile{});
    in_memory.test.app.world().flush();
    EXPECT_TRUE(in_memory.errors.empty());
}

TEST(SceneCommands, ResetRebuildsEveryWorldAndAFileSpawnLoadsFromTheNamedSource) {
    Spawner spawner;
    spawner.spawn(compiled(pendulum_with(0)), entries({true, true}));
    // Moves world 1 away from its start and lets time pass, so that the zeros after the reset are
    // the work of the reset and not the initial state.
    dofs(spawner.test.world(1)).pos = {0.5f, 0.5f};
    spawner.test.frame(3 * kStep);
    rp::World& ecs = spawner.test.app.world();
    ecs.commands().queue(command::ResetAllScenes{});
    ecs.flush();
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(dofs(spawner.test.world(i)).pos, (std::vector<float>{0, 0})) << i;
        EXPECT_EQ(spawner.test.world(i).sim_time, std::chrono::nanoseconds(0)) << i;
    }
    const std::vector<rp::Entity> roots = spawner.roots();
    vorrik_utils::testing::ScratchDirectory dir;
    // A free base, with a mass of its own.
    std::string robot(kPendulum);
    // 19 is the length of the element being replaced. If kPendulum no longer contained it, find
    // would return npos and replace would throw, so a changed fixture cannot go unnoticed.
    robot.replace(robot.find("<link name=\"base\"/>"), 19,
                  R"(<link name="base"><inertial><mass value="1"/><inertia ixx="1" iyy="1" izz="1" ixy="0" ixz="0" iyz="0"/></inertial></link>)");
    // The stream is a temporary and closes at the end of this statement, so the file is complete
    // before the loader opens it.
    std::ofstream(dir / "robot.urdf") << robot;
    ecs.resource<rp::AssetServer>().add_source("pkg", std::make_shared<rp::FileAssetReader>(dir.path()));
    ecs.commands().queue(command::SpawnSceneFromFile{"pkg://robot.urdf", entries({true, false, true})});
    // The file loads over several frames, so the test runs frames until the second spawn is
    // announced. The cap ends the loop when the load fails; the checks below then report it.
    for (int frame = 0; frame < 10000 && spawner.spawned.size() == 1; ++frame) spawner.test.frame(kStep);
    EXPECT_TRUE(spawner.errors.empty()) << spawner.errors.front();
    ASSERT_EQ(spawner.spawned.size(), 2u);
    EXPECT_EQ(spawner.spawned[1].instances, (std::vector<std::size_t>{0, 1}));
    EXPECT_EQ(spawner.roots().size(), 3u);
    for (rp::Entity gone : roots) EXPECT_FALSE(ecs.is_alive(gone));
    EXPECT_EQ(spawner.test.sim().model()->components().find<rararerud_hl::model::FileInfo>()->source_path, "robot.urdf");
}

}  // namespace
}  // namespace zirivirid::testing
