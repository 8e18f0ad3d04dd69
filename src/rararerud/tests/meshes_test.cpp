/*
 * Checks how mesh assets turn into sources and decoded meshes, using small STL files in a scratch
 * directory. Assets are keyed by name and may share a file: the results keep one source per asset
 * but one decoded entry per distinct file. The failure tests look at the error for absent bytes
 * and at which asset kind is read first. The last test replaces the clock, so that progress
 * messages depend on how often the time is read and not on the speed of the machine.
 */
#include "support.hpp"

#include <rararerud/asset/loader.hpp>
#include <rararerud/asset/meshes.hpp>

#include <common_compiler/error.hpp>
#include <rararerud_hl/asset_user.hpp>
#include <vorrik_log/testing/log_capture.hpp>

#include <gtest/gtest.h>

namespace rararerud::asset {
namespace {

namespace assets = tarquen_scene_descriptor::assets;

constexpr std::string_view kTriangle = "solid t\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\n"
                                       "vertex 0 1 0\nendloop\nendfacet\nendsolid t\n";

// With no second argument the set of used mesh names is empty; the first test tells two assets of
// one file apart by it.
assets::MeshAsset file_mesh(const std::string& path, std::set<std::string> using_meshes = {}) {
    assets::MeshAsset mesh;
    mesh.source.value = assets::MeshSource::Path{path, std::move(using_meshes)};
    return mesh;
}

TEST(TsdMeshesLoader, OneFileNamedTwiceIsDecodedOnceAndMemoryMeshesKeyedByName) {
    testing::ScratchDirectory dir;
    dir.write("meshes/a.stl", kTriangle);
    assets::MeshAsset wheel;
    wheel.source.value = assets::MeshSource::Buffer{};
    // The assets are listed in name order, and the indices below rely on sources following it:
    // first, second, wheel.
    LoadedMeshes out = TsdMeshesLoader{dir.path(),
                                       {{"first", file_mesh("meshes/a.stl", {"0"})},
                                        {"second", file_mesh("meshes/./a.stl")},
                                        {"wheel", wheel}}}
                           .load_meshes();
    ASSERT_EQ(out.sources.size(), 3u);
    // `meshes/a.stl` and `meshes/./a.stl` are equal once normalized. Comparing the paths as
    // written would decode the file twice and give three entries below instead of two.
    EXPECT_EQ(out.sources[0].path, out.sources[1].path);
    // Sharing a decoded file does not merge the assets' own settings: the first keeps its {"0"}
    // and the second stays empty.
    EXPECT_EQ(out.sources[0].using_meshes, (std::set<std::string>{"0"}));
    EXPECT_TRUE(out.sources[1].using_meshes.empty());
    // A buffer has no file path, so its key is made from the asset's name, which keeps two buffers
    // from colliding.
    EXPECT_EQ(out.sources[2].path.display(), "memory:wheel");
    ASSERT_EQ(out.in_file_meshes.size(), 2u) << "one entry per distinct source";
    EXPECT_EQ(out.in_file_meshes[1].second.at(0).name, "wheel");
}

TEST(TsdMeshesLoader, MissingFilesFailFirstAndBuffersAreUsedOnce) {
    testing::ScratchDirectory dir;
    BufMap empty;
    try {
        TsdMeshesLoader{dir.path(), {{"m", file_mesh("gone.stl")}}}.load_from_buf(empty);
        // Without this line a load that wrongly succeeds would skip the catch block, and the test
        // would pass without checking anything.
        ADD_FAILURE() << "loaded without bytes";
    } catch (const common_compiler::LoadError& failure) {
        EXPECT_EQ(std::string(failure.what()), "Invalid path `" + (dir.path() / "gone.stl").string() + "`: failed to load file");
    }
    // Both files are missing, so the one named in the error tells the order of reading.
    tarquen_scene_descriptor::assets::AssetSpecs specs;
    specs.meshes["m"] = file_mesh("gone.stl");
    specs.hfields["h"].source_type.value = assets::HFieldSourceType::Path{"gone.png", std::nullopt};
    try {
        Loader{dir.path()}.load_asset(std::move(specs));
        ADD_FAILURE() << "loaded missing files";
    } catch (const rararerud_hl::asset::MeshFileError& failure) {
        EXPECT_NE(std::string(failure.what()).find("gone.stl"), std::string::npos) << "the mesh is read first";
        EXPECT_EQ(failure.mesh(), "m");
    }
}

// One second per reading of the clock.
vorrik_log::ProgressLog::Clock::time_point ticking_instant;
// The instant is never reset, which does no harm as the log shows differences. A phase that reads
// the clock once at its start and once per item is at 1.0 s after its first item and 2.0 s after
// its second, where the messages begin. An extra reading of the clock in the loader would shift
// the expected times.
vorrik_log::ProgressLog::Clock::time_point ticking_now() { return ticking_instant += std::chrono::seconds(1); }

// A file named by two assets (a link's visual and collision) is read once.
TEST(TsdMeshesLoader, ReadingAndDecodingThatTakeOverTwoSecondsSayHowFarTheyAre) {
    testing::ScratchDirectory dir;
    std::map<std::string, assets::MeshAsset> meshes;
    for (const char* name : {"a", "b", "c"}) {
        dir.write(std::string("meshes/") + name + ".stl", kTriangle);
        meshes[name] = file_mesh(std::string("meshes/") + name + ".stl");
    }
    // This gives four assets on three files. Reading therefore counts to 3 and decoding to 4, and
    // since `b_collision` sorts between `b` and `c`, meshes/b.stl appears as both item 2 and item
    // 3 of the decoding.
    meshes["b_collision"] = file_mesh("meshes/b.stl");
    // The capture has to exist before the load starts, or the messages would be lost.
    const vorrik_log::testing::LogCapture log("rararerud::asset");
    ASSERT_TRUE(log.installed());
    TsdMeshesLoader{dir.path(), std::move(meshes), &ticking_now}.load_meshes();
    EXPECT_EQ(log.messages(), (std::vector<std::string>{"reading mesh files: 2 of 3 (meshes/b.stl), 2.0 s",
                                                        "reading mesh files: 3 of 3 (meshes/c.stl), 3.0 s",
                                                        "decoding mesh files: 2 of 4 (meshes/b.stl), 2.0 s",
                                                        "decoding mesh files: 3 of 4 (meshes/b.stl), 3.0 s",
                                                        "decoding mesh files: 4 of 4 (meshes/c.stl), 4.0 s"}))
        << "quiet for the first two seconds";
}

}  // namespace
}  // namespace rararerud::asset
