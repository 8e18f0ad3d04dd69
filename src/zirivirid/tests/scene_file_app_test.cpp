#include <zirivirid/app/zirivirid.hpp>
#include <zirivirid/command/scene_commands.hpp>
#include <zirivirid/event.hpp>
#include <zirivirid/io/scene_loading_state.hpp>
#include <zirivirid/io/tsd/loading.hpp>
#include <zirivirid/io/tsd/world_loader.hpp>
#include <zirivirid/loader/binary_asset.hpp>

#include <rararerud/rararerud.hpp>
#include <rararerud_core/data/kinematics.hpp>
#include <render_platform/app/asset_server.hpp>
#include <test_support/mesh_files.hpp>
#include <test_support/scratch_directory.hpp>
#include <vorrik_log/testing/log_capture.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace zirivirid::testing {
namespace {

namespace rp = render_platform::app;
namespace fs = std::filesystem;
namespace tsd = tarquen_scene_descriptor;
using app::ZiriviRid;
using Step = event::SceneLoadEvent::Step;

constexpr std::string_view kInertial =
    R"(<inertial><mass value="1"/><inertia ixx="1" iyy="1" izz="1" ixy="0" ixz="0" iyz="0"/></inertial>)";

/// A free base whose visual is `mesh`, with `arms` hinged links below it.
std::string robot(const std::string& mesh, int arms) {
    std::string out = "<robot name=\"r\"><link name=\"base\">" + std::string(kInertial) +
                      "<visual><geometry><mesh filename=\"" + mesh + "\"/></geometry></visual></link>";
    for (int i = 0; i < arms; ++i) {
        const std::string name = "arm" + std::to_string(i);
        out += "<link name=\"" + name + "\">" + std::string(kInertial) + "</link><joint name=\"j" + std::to_string(i) +
               "\" type=\"revolute\"><parent link=\"" + (i == 0 ? std::string("base") : "arm" + std::to_string(i - 1)) +
               "\"/><child link=\"" + name +
               "\"/><axis xyz=\"0 1 0\"/><limit lower=\"-1\" upper=\"1\" effort=\"1\" velocity=\"1\"/></joint>";
    }
    return out + "</robot>";
}

std::string stl_cube() {
    const common_compiler::Bytes stl = common_compiler::test::stl_binary(common_compiler::test::unit_cube());
    return std::string(stl.begin(), stl.end());
}

/// The files below `root`, noting every path opened.
class RecordingReader final : public rp::AssetReader {
public:
    explicit RecordingReader(fs::path root) : files_(std::move(root)) {}
    std::unique_ptr<rp::Reader> read(const fs::path& path) const override {
        {
            const std::lock_guard lock(mutex_);
            ++opened_[path];
        }
        gate_.wait();
        return files_.read(path);
    }
    bool exists(const fs::path& path) const override { return files_.exists(path); }
    std::map<fs::path, int> opened() const {
        const std::lock_guard lock(mutex_);
        return opened_;
    }
    /// Holds every open until `release`.
    void hold() { gate_ = held_.get_future().share(); }
    void release() { held_.set_value(); }

private:
    rp::FileAssetReader files_;
    mutable std::mutex mutex_;
    mutable std::map<fs::path, int> opened_;
    std::promise<void> held_;
    std::shared_future<void> gate_ = [] {
        std::promise<void> open;
        open.set_value();
        return open.get_future().share();
    }();
};

/// What the delegate and the load's observers saw.
struct Seen {
    std::vector<std::string> steps;
    int spawned = 0;
    std::vector<std::optional<fs::path>> loaded;
    std::function<void(tsd::World&)> edit;
    std::vector<std::string> errors;
};

std::string step_name(const event::SceneLoadEvent& e) {
    static constexpr const char* kNames[] = {"LoadingDescriptor", "DescriptorLoaded", "LoadingAssets", "AssetsLoaded",
                                             "CompilingModel",    "ModelCompiled",    "PreparingEntities"};
    return e.step == Step::Failed ? "Failed: " + e.message : kNames[static_cast<int>(e.step)];
}

class LoadDelegate final : public app::AppDelegate {
public:
    explicit LoadDelegate(std::shared_ptr<Seen> seen) : seen_(std::move(seen)) {}
    void configure_app(rp::App& app) override {
        app.add_observer(rp::observer("test::steps", [seen = seen_](rp::Trigger<event::SceneLoadEvent> e) {
            seen->steps.push_back(step_name(e.event()));
        }));
    }
    void setup(rp::World&) override {}
    void on_tsd_loaded(tsd::World& world, const std::optional<fs::path>& path) override {
        seen_->loaded.push_back(path);
        if (seen_->edit) seen_->edit(world);
    }
    void on_scene_spawned(app::SceneSpawnedContext&) override { ++seen_->spawned; }
    void on_update(rp::World&) override {}
    void on_panic(rp::World&) override {}

private:
    std::shared_ptr<Seen> seen_;
};

const std::vector<std::string> kSteps{"LoadingDescriptor", "DescriptorLoaded", "LoadingAssets",    "AssetsLoaded",
                                      "CompilingModel",    "ModelCompiled",    "PreparingEntities"};

/// A headless application with the scene files of one test in the source
/// "rec"; `setup` is the scene it opens at start-up.
struct Harness {
    explicit Harness(std::optional<std::string> setup = std::nullopt) {
        app::AppSettings settings;
        settings.headless = true;
        if (setup) settings.setup_scene.scene = app::ScenePath{*setup};
        application = ZiriviRid(std::move(settings), std::make_unique<LoadDelegate>(seen)).build();
        world().set_error_handler([seen = seen](std::string_view name, const std::exception& error) {
            seen->errors.push_back(std::string(name) + ": " + error.what());
        });
        world().resource<rp::AssetServer>().add_source("rec", reader);
        application->finish();
    }
    fs::path write(const fs::path& relative, const std::string& text) const {
        fs::create_directories((files / relative).parent_path());
        std::ofstream(files / relative, std::ios::binary) << text;
        return files / relative;
    }
    rp::World& world() { return application->world(); }
    bool loading() { return world().resource<io::SceneLoadingState>().loading; }
    void open(std::string path) { world().commands().queue(command::SpawnSceneFromFile{std::move(path), {}}); }
    /// Frames until no load runs (bounded); the frames it took.
    int settle() {
        int frames = 0;
        do {
            application->update();
            ++frames;
        } while ((loading() || world().contains_resource<io::tsd::TsdLoadingTask>()) && frames < 100000);
        application->update();
        return frames;
    }
    std::size_t dofs() {
        return world().resource<rararerud::rararerud::RarareRud>().instances.items.at(0).state.components
            .get<rararerud_core::data::kinematics::DofKinematics>()
            .pos.size();
    }

    vorrik_utils::testing::ScratchDirectory files;
    std::shared_ptr<RecordingReader> reader = std::make_shared<RecordingReader>(files.path());
    std::shared_ptr<Seen> seen = std::make_shared<Seen>();
    std::unique_ptr<rp::App> application;
};

TEST(SceneFileLoad, SetupScenePathIncludesAUrdfWithItsMeshAndSpawnsIt) {
    vorrik_utils::testing::ScratchDirectory dir;
    const auto put = [&](const fs::path& relative, const std::string& text) {
        fs::create_directories((dir / relative).parent_path());
        std::ofstream(dir / relative, std::ios::binary) << text;
    };
    put("robots/meshes/cube.stl", stl_cube());
    put("robots/bot.urdf", robot("meshes/cube.stl", 2));
    put("robots/a.json", R"({"includes": [{"path": "bot.urdf", "name": "bot", "position": [0, 0, 0]}], "tsd": {"name": "s"}})");
    Harness harness((dir / "robots/a.json").string());
    harness.application->update();
    EXPECT_TRUE(harness.loading()) << "on from the frame the command is applied";
    harness.settle();
    EXPECT_TRUE(harness.seen->errors.empty()) << harness.seen->errors.front();
    EXPECT_EQ(harness.seen->steps, kSteps);
    EXPECT_EQ(harness.seen->spawned, 1);
    EXPECT_EQ(harness.seen->loaded, (std::vector<std::optional<fs::path>>{dir / "robots/a.json"}));
    EXPECT_EQ(harness.dofs(), 7u + 2u);
    EXPECT_FALSE(harness.loading());
    EXPECT_EQ(harness.world().resource<rp::Assets<loader::BinaryAsset>>().len(), 0u) << "the bytes were moved out";
}

TEST(SceneFileLoad, ReferencedFilesResolveAgainstTheSceneAndAreReadOnce) {
    struct Case {
        const char* name;
        bool mesh_on_disk;
        const char* scene;
        std::function<void(tsd::World&, const fs::path& root)> edit;
        std::vector<std::string> opened;  // below the root; "/" marks the absolute file
        std::vector<std::string> steps;
    };
    const auto add_mesh = [](tsd::World& world, const std::string& name, fs::path path) {
        world.assets.meshes[name].source.value = tsd::assets::MeshSource::Path{std::move(path), {}};
    };
    const std::vector<std::string> until_assets(kSteps.begin(), kSteps.begin() + 3);
    const auto failed = [&](const std::string& message) {
        std::vector<std::string> out = until_assets;
        out.push_back("Failed: " + message);
        return out;
    };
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
        if (c.edit) harness.seen->edit = [&](tsd::World& world) { c.edit(world, harness.files.path()); };
        harness.open(c.scene);
        harness.settle();
        std::vector<std::string> opened;
        for (const auto& [path, times] : harness.reader->opened()) {
            opened.push_back(path == harness.files / "other.stl" ? "/" : path.string());
            EXPECT_EQ(times, 1) << c.name << ": " << path;
        }
        std::sort(opened.begin(), opened.end());
        EXPECT_EQ(opened, c.opened) << c.name;
        EXPECT_EQ(harness.seen->steps, c.steps) << c.name;
        EXPECT_EQ(harness.seen->spawned, c.steps == kSteps ? 1 : 0) << c.name;
        EXPECT_FALSE(harness.loading()) << c.name;
    }
}

TEST(SceneFileLoad, ASecondLoadWhileOneRunsIsDroppedAndAnUnknownFailureOnlyLogs) {
    const vorrik_log::testing::LogCapture log(io::tsd::kLogTarget);
    Harness harness;
    harness.write("robots/a.urdf", robot("arm.stl", 1));
    harness.write("robots/arm.stl", stl_cube());
    harness.reader->hold();
    harness.open("rec://robots/a.urdf");
    harness.open("rec://robots/a.urdf");
    harness.application->update();
    const rp::Handle<tsd::World> stray = harness.world().resource<rp::AssetServer>().load<tsd::World>(rp::AssetPath(fs::path("gone.json")));
    for (int frame = 0; frame < 20; ++frame) harness.application->update();
    ASSERT_TRUE(harness.world().contains_resource<io::tsd::TsdLoadingTask>());
    EXPECT_TRUE(std::holds_alternative<io::tsd::AwaitingWorld>(harness.world().resource<io::tsd::TsdLoadingTask>().status));
    harness.reader->release();
    harness.settle();
    EXPECT_EQ(harness.seen->spawned, 1);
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
    };
    for (const auto& c : cases) {
        Harness harness;
        harness.open(c.path);
        harness.application->update();
        ASSERT_EQ(harness.seen->errors.size(), 1u) << c.path;
        EXPECT_TRUE(harness.seen->errors[0].starts_with("zirivirid::io::tsd::LoadTsdFromFileCmd: ")) << harness.seen->errors[0];
        EXPECT_NE(harness.seen->errors[0].find(c.error), std::string::npos) << harness.seen->errors[0];
        EXPECT_FALSE(harness.loading());
        EXPECT_FALSE(harness.world().contains_resource<io::tsd::TsdLoadingTask>());
    }
}

TEST(SceneFileLoad, ReloadAfterAnEditOnDiskSpawnsTheEditedRobot) {
    Harness harness;
    const fs::path file = harness.write("robots/a.urdf", robot("arm.stl", 1));
    harness.write("robots/arm.stl", stl_cube());
    harness.open(file.string());
    harness.settle();
    ASSERT_EQ(harness.seen->spawned, 1);
    EXPECT_EQ(harness.dofs(), 7u + 1u);
    harness.write("robots/a.urdf", robot("arm.stl", 3));
    harness.world().commands().queue(command::ReloadModelFile{});
    harness.settle();
    EXPECT_TRUE(harness.seen->errors.empty()) << harness.seen->errors.front();
    EXPECT_EQ(harness.seen->spawned, 2);
    EXPECT_EQ(harness.dofs(), 7u + 3u);
}

}  // namespace
}  // namespace zirivirid::testing
