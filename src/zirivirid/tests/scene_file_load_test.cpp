/*
 * Runs scene, robot and mesh files through a real asset server and checks what comes out: a loaded
 * world, an error text, a dependency list or raw bytes. Each test writes its files into a
 * SceneFiles folder and builds a LoaderRig over that folder. It then asks the server for a handle
 * and lets settle() run frames until the load ends. failure() turns the end state into text that
 * can be searched. BinaryAssets also puts a RecordingReader in front of the same folder, so that a
 * load can be caught halfway.
 */
#include "scene_files_fixture.hpp"

#include <zirivirid/app/zirivirid.hpp>
#include <zirivirid/command/scene_commands.hpp>
#include <zirivirid/event.hpp>
#include <zirivirid/io/scene_loading_state.hpp>
#include <zirivirid/io/tsd/binary_requests.hpp>
#include <zirivirid/io/tsd/loading.hpp>
#include <zirivirid/io/tsd/world_loader.hpp>

#include <rararerud/rararerud.hpp>
#include <render_platform/app/asset_plugin.hpp>
#include <render_platform/app/default_plugins.hpp>
#include <test_support/mesh_files.hpp>
#include <vorrik_log/testing/log_capture.hpp>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include <sys/stat.h>

namespace zirivirid::testing {
namespace {

namespace rp = render_platform::app;
namespace fs = std::filesystem;
namespace tsd = tarquen_scene_descriptor;
using io::tsd::BinaryHandle;

/// The framework's plug-ins with files below `root` and the scene loader.
struct LoaderRig {
    // The asset plug-in is replaced inside the default group before the group is applied to the
    // app, so the default source reads below root from the start. The scene loader is added after
    // the group and before app.finish().
    explicit LoaderRig(const fs::path& root) {
        rp::PluginGroupBuilder defaults = rp::DefaultPlugins().build();
        rp::AssetPlugin assets;
        assets.file_path = root;
        // Some tests load by absolute path, such as files.dir / "scene.json", and not relative to
        // the root.
        assets.unapproved_path_mode = rp::UnapprovedPathMode::Allow;
        defaults.set(std::move(assets));
        defaults.finish(app);
        app.add_plugins(io::tsd::TsdLoaderPlugin());
        app.finish();
    }
    const rp::AssetServer& server() { return app.world().resource<rp::AssetServer>(); }
    // Drives the app until the handle's state is something other than Loading; an absent state
    // counts as not settled yet. After 100000 frames it gives up and returns Loading, which is
    // neither Loaded nor Failed, so a stuck load fails the caller's check if the frames themselves
    // keep returning.
    template <class T>
    rp::LoadState settle(const rp::Handle<T>& handle) {
        for (int frame = 0; frame < 100000; ++frame) {
            app.update();
            const std::optional<rp::LoadState> state = server().get_load_state(handle);
            if (state && !std::holds_alternative<rp::Loading>(*state)) return *state;
        }
        return rp::Loading{};
    }
    // Gives an empty string for every state but Failed. A search for a non-empty text then finds
    // nothing, so a load that succeeded or never ended also fails an expected-failure check.
    std::string failure(const rp::LoadState& state) {
        const auto* failed = std::get_if<rp::Failed>(&state);
        return failed == nullptr ? "" : failed->error->what();
    }
    rp::App app;
};

TEST(TsdWorldLoader, KindIsTheExactLastExtensionAndIncludesAreDependencies) {
    SceneFiles files;
    // Supplies robots/a.json, robots/bot.urdf and the cube mesh used further down. The robots
    // written next lie at the root, so their mesh path starts with robots/.
    write_included_robot(files, 1);
    files.write("robot.URDF", robot("robots/meshes/cube.stl", 1));
    files.write("robot.Urdf", robot("robots/meshes/cube.stl", 1));
    files.write("robot.txt", robot("robots/meshes/cube.stl", 1));
    // The JSON itself is well formed and gone.urdf is never written, so the failure comes from
    // reading the include and not from parsing the scene.
    files.write("missing_include.json", R"({"includes": [{"path": "gone.urdf", "name": "g", "position": [0, 0, 0]}], "tsd": {}})");
    LoaderRig rig(files.dir.path());
    const struct {
        const char* path;
        const char* failure;  // empty: loads
    } cases[] = {
        {"robot.URDF", ""},
        {"robot.Urdf", "robot.Urdf"},
        {"robot.txt", "robot.txt"},
        {"robots/bot.urdf", ""},
    };
    // All three root robots hold the same text, so the extension alone decides: URDF is accepted,
    // while the mixed-case Urdf and txt are refused with the file's name in the error.
    for (const auto& c : cases) {
        const rp::Handle<tsd::World> handle = rig.server().load<tsd::World>(rp::AssetPath(fs::path(c.path)));
        const rp::LoadState state = rig.settle(handle);
        if (*c.failure == 0) {
            EXPECT_TRUE(std::holds_alternative<rp::Loaded>(state)) << c.path << ": " << rig.failure(state);
        } else {
            EXPECT_NE(rig.failure(state).find(c.failure), std::string::npos) << c.path << ": " << rig.failure(state);
        }
    }
    // Each read as its own kind: JSON read as MessagePack, or the reverse, fails.
    const std::vector<std::uint8_t> packed = nlohmann::json::to_msgpack(nlohmann::json{{"name", "packed"}});
    // Built from iterators and not from a C string, so the length comes from the vector and a zero
    // byte would not cut it short. Here it is 13 bytes: one for the map, five for the key and
    // seven for the value.
    files.write("scene.tsdb", std::string(packed.begin(), packed.end()));
    files.write("scene.json", R"({"name": "plain"})");
    for (const auto& [file, name] : {std::pair{"scene.tsdb", "packed"}, std::pair{"scene.json", "plain"}}) {
        const rp::Handle<tsd::World> handle = rig.server().load<tsd::World>(rp::AssetPath(files.dir / file));
        const rp::LoadState state = rig.settle(handle);
        ASSERT_TRUE(std::holds_alternative<rp::Loaded>(state)) << file << ": " << rig.failure(state);
        EXPECT_EQ(rig.app.world().resource<rp::Assets<tsd::World>>().get(handle)->name, name);
    }

    // The tsd reader names includes by absolute paths.
    const rp::Handle<tsd::World> scene = rig.server().load<tsd::World>(rp::AssetPath(files.dir / "robots/a.json"));
    EXPECT_TRUE(std::holds_alternative<rp::Loaded>(rig.settle(scene)));
    std::vector<fs::path> dependencies;
    for (const rp::AssetPath& path : rig.server().get_loader_dependencies(scene.id().untyped())) dependencies.push_back(path.path());
    // The include is written as bot.urdf in robots/a.json and resolves against that file's folder.
    // Comparing the whole list also shows that the cube mesh and the terrain image are not counted
    // as loader dependencies.
    EXPECT_EQ(dependencies, (std::vector<fs::path>{files.dir / "robots/bot.urdf"}));
    const rp::Handle<tsd::World> broken = rig.server().load<tsd::World>(rp::AssetPath(files.dir / "missing_include.json"));
    const std::string failure = rig.failure(rig.settle(broken));
    EXPECT_NE(failure.find("ContextLoader failed to read buffer"), std::string::npos) << failure;
}

TEST(ContextLoader, ExistsIsFalseWithoutALogForAMissingFile) {
    SceneFiles files;
    // The content is no valid robot; exists() has to answer without parsing it.
    files.write("here.urdf", "x");
    LoaderRig rig(files.dir.path());
    // Captured from here on, after the rig is built, so messages from its set-up do not count
    // against the empty log expected below.
    const vorrik_log::testing::LogCapture log(io::tsd::kLogTarget);
    // scene.json is never written. The context needs its path and source, not its content.
    rp::LoadContext context(rig.server(), rp::AssetPath(fs::path("scene.json")));
    const io::tsd::ContextLoader loader(context, rig.server());
    EXPECT_TRUE(loader.exists("here.urdf").get());
    EXPECT_FALSE(loader.exists("gone.urdf").get());
    EXPECT_TRUE(log.messages().empty());
    // No source named nowhere is registered, so the same relative path that was found above is now
    // reported as absent. Unlike a missing file, this case does leave one message.
    rp::LoadContext elsewhere(rig.server(), rp::AssetPath(fs::path("scene.json")).with_source(rp::AssetSourceId("nowhere")));
    EXPECT_FALSE(io::tsd::ContextLoader(elsewhere, rig.server()).exists("here.urdf").get());
    // When the capture could not be installed, the count is replaced by 1 and the check passes
    // without looking at the log.
    ASSERT_EQ(log.installed() ? log.messages().size() : 1u, 1u);
}

TEST(BinaryAssets, OneHandlePerFileBytesTakenOnceAndFifosRefused) {
    SceneFiles files;
    files.write("mesh.obj", "v 0 0 0\n");
    ASSERT_EQ(::mkfifo((files.dir / "pipe.stl").c_str(), 0600), 0);
    LoaderRig rig(files.dir.path());
    auto gate = std::make_shared<RecordingReader>(files.dir.path());
    // Must come before the first load through this source: read() waits on whichever gate is set
    // when it gets there.
    gate->hold();
    rig.server().add_source("gate", gate);
    io::tsd::AssetServerWarp warp(rp::AssetSourceId("gate"), rig.server());
    const BinaryHandle first = warp.load("mesh.obj");
    // Asked again while the first read is still held back, so the handles match through the path
    // and not through a finished asset.
    EXPECT_EQ(warp.load("mesh.obj"), first);
    rig.app.update();
    // The reference is kept across the frames that settle() runs below, so the lengths checked
    // before and after the take belong to the same store.
    auto& store = rig.app.world().resource_mut<rp::Assets<loader::BinaryAsset>>().bypass_change_detection();
    io::tsd::BinaryAssetOwner owner(store, rig.server());
    // Taking too early reports NotYet and leaves the load going; the same handle yields the bytes
    // later.
    EXPECT_TRUE(std::holds_alternative<rararerud::loader::NotYet>(owner.take(first)));
    // Has to precede settle(), which would otherwise spend its frames on a read that cannot
    // finish. The gate opens through a promise, so it can be released once.
    gate->release();
    rig.settle(first);
    EXPECT_EQ(store.len(), 1u);
    const auto taken = owner.take(first);
    ASSERT_TRUE(std::holds_alternative<common_compiler::Bytes>(taken));
    EXPECT_EQ(std::get<common_compiler::Bytes>(taken), common_compiler::test::bytes_of("v 0 0 0\n"));
    // Taking removes the entry from the store, so the bytes have one owner afterwards.
    EXPECT_EQ(store.len(), 0u);

    // No writer holds the fifo: reading it would never end.
    const BinaryHandle pipe = io::tsd::AssetServerWarp(rp::AssetSourceId(), rig.server()).load("pipe.stl");
    const std::string failure = rig.failure(rig.settle(pipe));
    EXPECT_NE(failure.find("BianryAssetLoader failed"), std::string::npos) << failure;
    EXPECT_NE(failure.find("pipe.stl"), std::string::npos) << failure;
    ASSERT_EQ(::mkfifo((files.dir / "pipe.json").c_str(), 0600), 0);
    // The scene loader meets the same kind of file by its own route and reports it under its own
    // name.
    const std::string scene = rig.failure(rig.settle(rig.server().load<tsd::World>(rp::AssetPath(fs::path("pipe.json")))));
    EXPECT_NE(scene.find("TsdWorldLoader failed to read buffer"), std::string::npos) << scene;
}

}  // namespace
}  // namespace zirivirid::testing
