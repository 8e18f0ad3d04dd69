/*
 * Runs the headless application on scene files written to a temporary folder and follows each load
 * from the queued command to the spawned scene. The harness registers that folder as an asset
 * source whose reader records what is opened, while a delegate and an error handler write steps,
 * spawns and errors into one shared record. Tests queue a command, run frames until the load ends,
 * and then compare the record with the state of the world. They cover path resolution, splat
 * clouds, overlapping and failing loads, drawing, and reloading.
 */
#include "scene_files_fixture.hpp"

#include <zirivirid/app/zirivirid.hpp>
#include <zirivirid/command/scene_commands.hpp>
#include <zirivirid/event.hpp>
#include <zirivirid/gsrender/gsrender.hpp>
#include <zirivirid/io/scene_loading_state.hpp>
#include <zirivirid/io/tsd/loading.hpp>
#include <zirivirid/io/tsd/world_loader.hpp>
#include <zirivirid/loader/binary_asset.hpp>
#include <zirivirid/render/render_world.hpp>
#include <zirivirid/visual/scene_visualization.hpp>
#include <zirivirid/world_ext/app_world_helper.hpp>

#include <rararerud/rararerud.hpp>
#include <rararerud_core/data/kinematics.hpp>
#include <render_platform/app/asset_server.hpp>
#include <render_platform/app/hierarchy.hpp>
#include <render_platform/app/render_layers.hpp>
#include <render_platform/render/camera.hpp>
#include <render_platform/render/image.hpp>
#include <render_platform/render/render_device.hpp>
#include <render_platform/render/screenshot.hpp>
#include <splat_render/cloud_files.hpp>
#include <test_support/render_fixture.hpp>
#include <vorrik_log/testing/log_capture.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace zirivirid::testing {
namespace {

namespace rp = render_platform::app;
namespace fs = std::filesystem;
namespace tsd = tarquen_scene_descriptor;
using app::ZiriviRid;
using Step = event::SceneLoadEvent::Step;

/// What the delegate and the load's observers saw.
struct Seen {
    // Load events in the order they arrived; nothing clears the list, so a second load in the same
    // harness would append to it.
    std::vector<std::string> steps;
    int spawned = 0;
    std::vector<std::optional<fs::path>> loaded;
    // Optional hook that changes the loaded descriptor before its assets are requested, so meshes
    // or clouds it adds are loaded too, and those it removes are not.
    std::function<void(tsd::World&)> edit;
    std::vector<std::string> errors;
};

// The names are indexed by the enumerator's value, so their order must match the enum: value 2
// gives "LoadingAssets". Failed has no entry in the table and is handled first, with its message
// attached.
std::string step_name(const event::SceneLoadEvent& e) {
    static constexpr const char* kNames[] = {"LoadingDescriptor", "DescriptorLoaded", "LoadingAssets", "AssetsLoaded",
                                             "CompilingModel",    "ModelCompiled",    "PreparingEntities"};
    return e.step == Step::Failed ? "Failed: " + e.message : kNames[static_cast<int>(e.step)];
}

// Writes what the application reports into the shared record. The application owns the delegate,
// so the test reads the results through its own pointer to the record.
class LoadDelegate final : public app::AppDelegate {
public:
    explicit LoadDelegate(std::shared_ptr<Seen> seen) : seen_(std::move(seen)) {}
    void configure_app(rp::App& app) override {
        // The observer holds its own shared pointer instead of the delegate's address, so it does
        // not depend on how long the delegate lives.
        app.add_observer(rp::observer("test::steps", [seen = seen_](rp::Trigger<event::SceneLoadEvent> e) {
            seen->steps.push_back(step_name(e.event()));
        }));
    }
    void setup(rp::World&) override {}
    void on_tsd_loaded(tsd::World& world, const std::optional<fs::path>& path) override {
        seen_->loaded.push_back(path);
        // Runs after the path is recorded; an empty hook is skipped, because calling an empty
        // std::function throws.
        if (seen_->edit) seen_->edit(world);
    }
    void on_scene_spawned(app::SceneSpawnedContext&) override { ++seen_->spawned; }
    void on_update(rp::World&) override {}
    void on_panic(rp::World&) override {}

private:
    std::shared_ptr<Seen> seen_;
};

// The complete sequence of a successful load. Tests compare against all of it, or take its first
// three entries for a load that fails while its assets are loading.
const std::vector<std::string> kSteps{"LoadingDescriptor", "DescriptorLoaded", "LoadingAssets",    "AssetsLoaded",
                                      "CompilingModel",    "ModelCompiled",    "PreparingEntities"};

/// A headless application with the scene files of one test in the source
/// "rec"; `setup` is the scene it opens at start-up.
struct Harness {
    // Builds the application, then installs the error handler and the "rec" source, and only then
    // finishes it, so both are in place before the first frame. Without a setup path no scene is
    // requested at start-up.
    explicit Harness(std::optional<std::string> setup = std::nullopt) {
        app::AppSettings settings;
        settings.headless = true;
        if (setup) settings.setup_scene.scene = app::ScenePath{*setup};
        application = ZiriviRid(std::move(settings), std::make_unique<LoadDelegate>(seen)).build();
        // Collects command and system errors as "name: message" so that tests can check them after
        // the frames have run.
        world().set_error_handler([seen = seen](std::string_view name, const std::exception& error) {
            seen->errors.push_back(std::string(name) + ": " + error.what());
        });
        world().resource<rp::AssetServer>().add_source("rec", reader);
        application->finish();
    }
    fs::path write(const fs::path& relative, const std::string& text) const { return files.write(relative, text); }
    rp::World& world() { return application->world(); }
    bool loading() { return world().resource<io::SceneLoadingState>().loading; }
    // Only queues the command; nothing is loaded until a later update applies it.
    void open(std::string path) { world().commands().queue(command::SpawnSceneFromFile{std::move(path), {}}); }
    /// Opens robots/a.urdf, a cube base with `arms` links, by its absolute
    /// path until the load ends.
    void open_robot(int arms) {
        const fs::path file = write("robots/a.urdf", robot("arm.stl", arms));
        write("robots/arm.stl", stl_cube());
        open(file.string());
        settle();
    }
    /// Frames until no load runs (bounded); the frames it took.
    int settle() {
        // Updates at least once, because a command that was just queued has not set the loading
        // flag yet and the condition alone would stop at once. Both the flag and the task resource
        // must be gone before the load counts as ended. At the bound the loop simply stops, and
        // the test's own checks have to notice the unfinished load.
        int frames = 0;
        do {
            application->update();
            ++frames;
        } while ((loading() || world().contains_resource<io::tsd::TsdLoadingTask>()) && frames < 100000);
        // One more frame, not counted in the result, for work that follows the end of the load.
        application->update();
        return frames;
    }
    // Number of joint positions of the first instance; at(0) throws if nothing was spawned. The
    // tests expect seven plus one per arm, so two arms give 9.
    std::size_t dofs() {
        return world().resource<rararerud::rararerud::RarareRud>().instances.items.at(0).state.components
            .get<rararerud_core::data::kinematics::DofKinematics>()
            .pos.size();
    }

    // The reader is built from the folder's path, so the files come first. The application is
    // declared last and therefore destroyed first, while the folder it reads from still exists.
    SceneFiles files;
    std::shared_ptr<RecordingReader> reader = std::make_shared<RecordingReader>(files.dir.path());
    std::shared_ptr<Seen> seen = std::make_shared<Seen>();
    std::unique_ptr<rp::App> application;
};

TEST(SceneFileLoad, SetupScenePathIncludesAUrdfWithItsMeshAndSpawnsIt) {
    // These files live outside the harness because the scene must already be on disk when the
    // harness is constructed with its path.
    SceneFiles scene;
    write_included_robot(scene, 2);
    const fs::path& dir = scene.dir.path();
    Harness harness((dir / "robots/a.json").string());
    harness.application->update();
    EXPECT_TRUE(harness.loading()) << "on from the frame the command is applied";
    harness.settle();
    // The streamed message is evaluated only if the check fails, so front() is never called on an
    // empty list.
    EXPECT_TRUE(harness.seen->errors.empty()) << harness.seen->errors.front();
    EXPECT_EQ(harness.seen->steps, kSteps);
    EXPECT_EQ(harness.seen->spawned, 1);
    EXPECT_EQ(harness.seen->loaded, (std::vector<std::optional<fs::path>>{dir / "robots/a.json"}));
    EXPECT_EQ(harness.dofs(), 7u + 2u);
    EXPECT_FALSE(harness.loading());
    EXPECT_EQ(harness.world().resource<rp::Assets<loader::BinaryAsset>>().len(), 0u) << "the bytes were moved out";
}

// Each case runs in a fresh harness and compares three things: which files were opened, the steps
// reported, and whether a scene was spawned.
TEST(SceneFileLoad, ReferencedFilesResolveAgainstTheSceneAndAreReadOnce) {
    struct Case {
        const char* name;
        bool mesh_on_disk;
        const char* scene;
        std::function<void(tsd::World&, const fs::path& root)> edit;
        std::vector<std::string> opened;  // below the root; "/" marks the absolute file
        std::vector<std::string> steps;
    };
    // Adds a mesh under the given name, or replaces the source of one that already has it.
    const auto add_mesh = [](tsd::World& world, const std::string& name, fs::path path) {
        world.assets.meshes[name].source.value = tsd::assets::MeshSource::Path{std::move(path), {}};
    };
    const std::vector<std::string> until_assets(kSteps.begin(), kSteps.begin() + 3);
    const auto failed = [&](const std::string& message) {
        std::vector<std::string> out = until_assets;
        out.push_back("Failed: " + message);
        return out;
    };
    // In the first case "meshes/../arm.stl" is taken from the scene's folder "robots" and becomes
    // "robots/arm.stl", the file the URDF itself names, so two mesh entries cause one read. The
    // missing files still appear in the opened list, because the reader records the attempt as
    // well.
    const Case cases[] = {
        {"relative, absolute and duplicate", true, "rec://robots/a.urdf",
         [&](tsd::World& world, const fs::path& root) {
             add_mesh(world, "same", "meshes/../arm.stl");
             add_mesh(world, "absolute", root / "other.stl");
         },
         {"/", "robots/a.urdf", "robots/arm.stl"}, kSteps},
        {"none left", true, "rec://robots/a.urdf", [](tsd::World& world, const fs::path&) { world.assets.meshes.clear(); },
         {"robots/a.urdf"}, kSteps},
        {"missing mesh", false, "rec://robots/a.urdf", nullptr, {"robots/a.urdf", "robots/arm.stl"},
         failed("Failed to load robots/arm.stl")},
        {"missing scene", true, "rec://robots/a.json", nullptr, {"robots/a.json"},
         {"LoadingDescriptor", "Failed: Failed to load robots/a.json"}},
    };
    for (const Case& c : cases) {
        Harness harness;
        harness.write("robots/a.urdf", robot("meshes/../arm.stl", 1));
        if (c.mesh_on_disk) harness.write("robots/arm.stl", stl_cube());
        harness.write("other.stl", stl_cube());
        // The hook refers to the case and the harness by reference; both outlive the frames run in
        // this iteration.
        if (c.edit) harness.seen->edit = [&](tsd::World& world) { c.edit(world, harness.files.dir.path()); };
        harness.open(c.scene);
        harness.settle();
        std::vector<std::string> opened;
        for (const auto& [path, times] : harness.reader->opened()) {
            // The temporary folder differs between runs, so the one absolute file is replaced by a
            // fixed mark that the table can contain.
            opened.push_back(path == harness.files.dir / "other.stl" ? "/" : path.string());
            EXPECT_EQ(times, 1) << c.name << ": " << path;
        }
        // Sorted on both sides, since the order in which files are opened is not part of the
        // check; "/" sorts before "robots".
        std::sort(opened.begin(), opened.end());
        EXPECT_EQ(opened, c.opened) << c.name;
        EXPECT_EQ(harness.seen->steps, c.steps) << c.name;
        EXPECT_EQ(harness.seen->spawned, c.steps == kSteps ? 1 : 0) << c.name;
        EXPECT_FALSE(harness.loading()) << c.name;
    }
}

TEST(SceneFileLoad, ATsdSceneNamedRelativeToItsSourceFindsItsIncludesFromAnotherWorkingDirectory) {
    Harness harness;
    write_included_robot(harness.files, 2);
    // If the tests ran inside the scene folder, relative includes would be found through the
    // working directory and the test would prove nothing.
    ASSERT_NE(fs::current_path(), harness.files.dir.path());
    harness.open("rec://robots/a.json");
    harness.settle();
    EXPECT_TRUE(harness.seen->errors.empty()) << harness.seen->errors.front();
    EXPECT_EQ(harness.seen->steps, kSteps);
    ASSERT_EQ(harness.seen->spawned, 1);
    EXPECT_EQ(harness.dofs(), 7u + 2u);
    // The include, its mesh and the scene's height field, each from the source.
    std::vector<std::string> opened;
    for (const auto& [path, times] : harness.reader->opened()) {
        // Files may be opened by absolute or by relative path; both are brought to the form below
        // the root before they are compared.
        opened.push_back(path.is_absolute() ? path.lexically_relative(harness.files.dir.path()).string() : path.string());
    }
    std::sort(opened.begin(), opened.end());
    EXPECT_EQ(opened, (std::vector<std::string>{"robots/a.json", "robots/bot.urdf", "robots/meshes/cube.stl", "robots/terrain/ground.png"}));
}

TEST(SceneFileLoad, SplatCloudsLoadOncePerSpawnAndEveryWorldPlacesItsSplats) {
    const vorrik_log::testing::LogCapture log(gsrender::kLogTarget);
    Harness harness;
    write_included_robot(harness.files, 1);
    // Two splats in text form. The columns follow the header, so the first row reads as position 1
    // 2 3, opacity 0, scales 0 0 0 and rotation 1 0 0 0.
    harness.write("robots/clouds/a.ply",
                  "ply\nformat ascii 1.0\nelement vertex 2\nproperty float x\nproperty float y\nproperty float z\nproperty float opacity\n"
                  "property float scale_0\nproperty float scale_1\nproperty float scale_2\nproperty float rot_0\nproperty float rot_1\n"
                  "property float rot_2\nproperty float rot_3\nend_header\n1 2 3 0 0 0 0 1 0 0 0\n4 5 6 0 0 0 0 1 0 0 0\n");
    splat_render::PlanarGaussian3d b;
    // The arrays run in parallel, one entry per splat, except for sh, which gets three values
    // each: 3 splats give 9. The positions differ only in z, with 0, 1 and 2.
    for (int i = 0; i < 3; ++i) {
        b.positions.emplace_back(0.0f, 0.0f, static_cast<float>(i));
        b.rotations.push_back(Eigen::Quaternionf::Identity());
        b.scales.emplace_back(1.0f, 1.0f, 1.0f);
        b.opacities.push_back(0.5f);
        b.sh.insert(b.sh.end(), {0.0f, 0.0f, 0.0f});
    }
    const std::vector<std::byte> b_bytes = splat_render::encode_gcloud(b);
    // The length is passed explicitly because the encoded bytes may contain zeros, which would end
    // a plain C string.
    harness.write("b.gcloud", std::string(reinterpret_cast<const char*>(b_bytes.data()), b_bytes.size()));
    harness.write("robots/splats.json", R"({"includes": [{"path": "bot.urdf", "name": "bot", "position": [0, 0, 1]}],
  "tsd": {"name": "s", "assets": {"gaussian_clouds": {"a": {"source": {"path": "clouds/a.ply"}}}},
          "hierarchy": {"gaussian_splats": [{"asset": "a", "group": 1}]}}})");
    // A cloud named after the load, relative to the scene's folder, on the arm.
    harness.seen->edit = [](tsd::World& world) {
        // Resolved from the scene's folder "robots", this leads to b.gcloud at the root of the
        // source.
        world.assets.gaussian_clouds["b"].source.path = "../b.gcloud";
        world.hierarchy.bodies.at(0).link.children.at(0).gaussian_splats.push_back({.name = "arm splat", .asset = "b", .group = 2});
    };
    io::SceneLoadingSettings settings;
    // Two instances give two worlds from a single load, the second one shifted by 3 along x.
    settings.instances = {io::SceneInstanceSettings{}, io::SceneInstanceSettings{.offset = Eigen::Vector3f(3, 0, 0)}};
    harness.world().commands().queue(command::SpawnSceneFromFile{"rec://robots/splats.json", std::move(settings)});
    harness.settle();
    ASSERT_EQ(harness.seen->spawned, 1) << (harness.seen->errors.empty() ? "" : harness.seen->errors.front());

    rp::World& world = harness.world();
    const std::vector<rp::Entity>& scenes = world.resource<render::RenderWorld>().scenes;
    ASSERT_EQ(scenes.size(), 2u);
    // Remembers the first handle seen for each cloud name, for the comparison between worlds and
    // for the lookup of the loaded asset further down.
    std::map<std::string, rp::Handle<gsrender::PlanarGaussian3d>> clouds;
    for (std::uint64_t w = 0; w < 2; ++w) {
        SCOPED_TRACE(w);
        const scene::SceneVisualization& shown = *world.get<scene::SceneVisualization>(scenes[w]);
        ASSERT_EQ(shown.splats.size(), 2u);
        // Each world has its own block of eight render layers, and the splat's group selects one
        // within it: groups 1 and 2 are layers 1 and 2 in world 0, and layers 9 and 10 in world 1.
        // Splat a hangs on the scene root, the other on link 1, the arm.
        const struct {
            rp::Entity parent;
            std::size_t layer;
            const char* name;
            const char* cloud;
        } expected[] = {{shown.root, 8 * w + 1, "Gaussian Splat a", "a"}, {shown.links.at(1), 8 * w + 2, "arm splat", "b"}};
        for (std::size_t i = 0; i < 2; ++i) {
            const rp::Entity splat = shown.splats[i];
            EXPECT_EQ(world.get<rp::Parent>(splat)->get(), expected[i].parent) << expected[i].name;
            EXPECT_EQ(*world.get<rp::RenderLayers>(splat), rp::RenderLayers::layer(expected[i].layer)) << expected[i].name;
            EXPECT_EQ(world.get<rp::Name>(splat)->value, expected[i].name);
            const rp::Handle<gsrender::PlanarGaussian3d>& cloud = world.get<gsrender::PlanarGaussian3dHandle>(splat)->handle;
            // emplace keeps an existing entry, so in world 1 this compares with the handle from
            // world 0; a cloud loaded separately for each world would differ.
            EXPECT_EQ(clouds.emplace(expected[i].cloud, cloud).first->second, cloud) << "one cloud for both worlds";
        }
    }
    // The clouds are read from the scene's source.
    const auto& loaded = world.resource<rp::Assets<gsrender::PlanarGaussian3d>>();
    // The clouds may still be loading after the scene has spawned, so frames run until both are
    // there or the bound is reached.
    for (int frame = 0; frame < 100000 && loaded.len() < 2; ++frame) harness.application->update();
    const auto splats = [&](const char* cloud) {
        const gsrender::PlanarGaussian3d* asset = loaded.get(clouds.at(cloud));
        // A cloud that never arrived gives an empty list, so the comparison fails with a message
        // instead of reading through null.
        return asset == nullptr ? std::vector<Eigen::Vector3f>{} : asset->positions;
    };
    EXPECT_EQ(splats("a"), (std::vector<Eigen::Vector3f>{{1, 2, 3}, {4, 5, 6}}));
    EXPECT_EQ(splats("b"), b.positions);
    EXPECT_TRUE(log.messages().empty());
}

TEST(SceneFileLoad, ASecondLoadWhileOneRunsIsDroppedAndAnUnknownFailureOnlyLogs) {
    const vorrik_log::testing::LogCapture log(io::tsd::kLogTarget);
    Harness harness;
    harness.write("robots/a.urdf", robot("arm.stl", 1));
    harness.write("robots/arm.stl", stl_cube());
    // Holding the reader keeps the first load waiting for its descriptor, so the second command is
    // certain to meet a running load.
    harness.reader->hold();
    harness.open("rec://robots/a.urdf");
    harness.open("rec://robots/a.urdf");
    harness.application->update();
    // A descriptor requested outside any scene load, from the default source and for a file that
    // does not exist. Its failure has the type the loader watches but belongs to no load, so it
    // must leave the running one alone.
    const rp::Handle<tsd::World> stray = harness.world().resource<rp::AssetServer>().load<tsd::World>(rp::AssetPath(fs::path("gone.json")));
    for (int frame = 0; frame < 20; ++frame) harness.application->update();
    ASSERT_TRUE(harness.world().contains_resource<io::tsd::TsdLoadingTask>());
    // Still waiting for its own descriptor: neither the dropped command nor the stray failure has
    // moved or ended the first load.
    EXPECT_TRUE(std::holds_alternative<io::tsd::AwaitingWorld>(harness.world().resource<io::tsd::TsdLoadingTask>().status));
    harness.reader->release();
    harness.settle();
    EXPECT_EQ(harness.seen->spawned, 1);
    // The log lines are checked only when the capture could be installed; the spawn count above
    // holds either way.
    if (log.installed()) {
        const std::vector<std::string> messages = log.messages();
        EXPECT_EQ(std::count(messages.begin(), messages.end(), "Loading system is busy, please wait."), 1);
        EXPECT_EQ(std::count_if(messages.begin(), messages.end(),
                                [](const std::string& m) { return m.starts_with("Found unknown tsd failing id "); }),
                  1);
    }
}

TEST(SceneFileLoad, PathsThatNameNoFileFailTheCommand) {
    const struct {
        std::string path;
        std::string error;
    } cases[] = {
        {"bad\xff.urdf", "Scene path is not valid UTF-8: "},
        {"robot.urdf#", "is not a valid asset path: empty label"},
        {"://robot.urdf", "is not a valid asset path: empty asset source"},
        {"a/b://robot.urdf", "is not a valid asset path: malformed asset source"},
        {"", "is not a valid asset path: empty path"},
        {"rec://#part", "is not a valid asset path: empty path"},
    };
    for (const auto& c : cases) {
        Harness harness;
        harness.open(c.path);
        // One frame is enough, because the path is rejected when the command is applied, before
        // any file is read.
        harness.application->update();
        ASSERT_EQ(harness.seen->errors.size(), 1u) << c.path;
        // The spawn command was queued, yet the error carries the name of the load command, so
        // that is where the path is checked.
        EXPECT_TRUE(harness.seen->errors[0].starts_with("zirivirid::io::tsd::LoadTsdFromFileCmd: ")) << harness.seen->errors[0];
        EXPECT_NE(harness.seen->errors[0].find(c.error), std::string::npos) << harness.seen->errors[0];
        // A rejected path must leave no loading state behind, since a leftover task would make
        // later loads look busy.
        EXPECT_FALSE(harness.loading());
        EXPECT_FALSE(harness.world().contains_resource<io::tsd::TsdLoadingTask>());
    }
}

TEST(SceneFileLoad, TheLoadedRobotIsDrawn) {
    namespace rr = render_platform::render;
    Harness harness;
    harness.open_robot(1);
    ASSERT_EQ(harness.seen->spawned, 1);
    rp::World& world = harness.world();
    // Blue marks the pixels where nothing was drawn.
    world.insert_resource(rr::ClearColor{Eigen::Vector4f(0, 0, 1, 1)});
    const std::optional<rp::Entity> system = world_ext::AppWorldHelper(world).get_system_camera_entity();
    ASSERT_TRUE(system.has_value());
    constexpr std::uint32_t kSize = 32;
    const rp::Handle<rr::Image> image = world.resource_mut<rp::Assets<rr::Image>>()->add(rr::Image::target(kSize, kSize));
    // The camera now renders into the image created above, which the screenshot can read back.
    world.get_mut<rr::Camera>(*system)->target = rr::ImageTarget{image};
    // Above the cube's centre, looking down at its top face.
    world_ext::AppWorldHelper(world).set_system_camera_pose(Eigen::Vector3f(0.5f, 0.5f, 3), Eigen::Quaternionf::Identity());
    std::optional<rr::Image> drawn;
    // The observer is bound to the screenshot entity, so it receives only this capture. It writes
    // to a local variable by reference, and the frames that can trigger it run within this
    // function.
    world.add_observer(rp::observer("test::screenshot", [&drawn](rp::Trigger<rr::ScreenshotCaptured> captured) {
                           drawn = captured.event().image;
                       }),
                       {world.spawn(rr::Screenshot::image(image))});
    // The capture arrives some frames after the request, so the loop stops at the first image and
    // gives up after ten frames.
    for (int frame = 0; frame < 10 && !drawn; ++frame) harness.application->update();
    ASSERT_TRUE(drawn.has_value());
    // The robot is on the default light, so its cameras tone-map with ACES,
    // which takes the clear colour's blue 255 to 204 as well.
    const rr::testing::Rgba blue{0, 0, 204, 255};
    EXPECT_EQ(rr::testing::pixel(*drawn, 0, 0), blue) << "the corner shows the clear colour";
    // Pixel 16, 16 of the 32 by 32 image lies under the camera's axis, where the cube is expected.
    EXPECT_NE(rr::testing::pixel(*drawn, kSize / 2, kSize / 2), blue) << "the cube's top fills the centre";
}

TEST(SceneFileLoad, ReloadAfterAnEditOnDiskSpawnsTheEditedRobot) {
    Harness harness;
    harness.open_robot(1);
    ASSERT_EQ(harness.seen->spawned, 1);
    EXPECT_EQ(harness.dofs(), 7u + 1u);
    // Overwrites the same file with three arms instead of one; the mesh stays as it is.
    harness.write("robots/a.urdf", robot("arm.stl", 3));
    // The command takes no path, so the reload has to find the file through the model that is
    // already loaded.
    harness.world().commands().queue(command::ReloadModelFile{});
    harness.settle();
    EXPECT_TRUE(harness.seen->errors.empty()) << harness.seen->errors.front();
    // Counts both loads, since the record is kept from the first one. The position count then
    // rises from 8 to 10, which a reload served from the old descriptor could not give.
    EXPECT_EQ(harness.seen->spawned, 2);
    EXPECT_EQ(harness.dofs(), 7u + 3u);
}

}  // namespace
}  // namespace zirivirid::testing
