/*
 * Checks how `post_parse::resolve_asset_paths` turns the file names of a parsed model into paths
 * relative to the model directory. It needs a model already read by `from_buf_async`, because the
 * compiler sections give the asset directories and the source locations lead back to the include
 * file that named an asset. A name is looked up at its primary path first and beside its include
 * file second; if both miss, an `InvalidPath` error ends the work. Most tests use real files in a
 * temporary tree, and `PostParse` repeats the basics with in-memory files and an empty model
 * directory.
 */
#include "mjcf/error.hpp"
#include "mjcf/parse.hpp"
#include "mjcf/post_parse.hpp"
#include "support/memory_files.hpp"

#include <common_compiler/file_source.hpp>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace mjcf {
namespace {

namespace fs = std::filesystem;

// A directory tree under the temporary folder, removed afterwards.
class AssetTree : public ::testing::Test {
protected:
    // `mkdtemp` writes the final name over the X characters of its argument, so it needs a
    // writable string, and `root_` takes the pattern after the call. Each test gets a fresh
    // directory this way.
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "mjcf-assets-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
    }
    void TearDown() override { fs::remove_all(root_); }

    // Creates missing parent directories first, since an output stream does not. The default empty
    // text is enough for assets: the tests need them to exist, not to hold anything.
    void write(const fs::path& relative, std::string_view text = "") {
        const fs::path file = root_ / relative;
        fs::create_directories(file.parent_path());
        // The unnamed stream closes at the end of the statement, so the text is in the file before
        // anything reads it.
        std::ofstream(file) << text;
    }

    // The model at `dir`/robot.xml read and its paths resolved.
    Mujoco resolved(std::string_view document, const fs::path& dir) {
        write(dir / "robot.xml", document);
        // Joining `root_` with an empty path would add a trailing separator, so the empty case
        // uses `root_` itself. The same directory must serve as the parent of the document path
        // and as the base of the resolution.
        const fs::path model_dir = dir.empty() ? root_ : root_ / dir;
        Mujoco model = from_buf_async(document, model_dir / "robot.xml", loader_);
        post_parse::resolve_asset_paths(model, model_dir, loader_);
        return model;
    }
    Mujoco resolved(std::string_view document) { return resolved(document, fs::path()); }

    // The message of a resolution that fails.
    std::string failure(std::string_view document) {
        // The kind check does not stop the helper, so the message reaches the caller's comparison
        // in any case. A document that resolves records a failure and yields an empty string.
        try {
            resolved(document);
        } catch (const ParseError& error) {
            EXPECT_TRUE(error.is<ParseError::InvalidPath>());
            return error.what();
        }
        ADD_FAILURE() << "resolved: " << document;
        return {};
    }

    fs::path root_;
    // Used for parsing and for resolution alike, so includes and assets are looked up in the same
    // place.
    common_compiler::MockAsyncLoader loader_;
};

TEST_F(AssetTree, WithoutCompilerFilesAreTakenFromTheModelDirectory) {
    write("a.obj");
    write("t.png");
    write("arm.xml");
    // `./a.obj` is expected back as `a.obj`, because resolved paths are written in their shortest
    // form.
    const Mujoco model = resolved(
        "<mujoco><asset><mesh file='./a.obj'/><texture name='t' file='t.png'/><model file='arm.xml'/>"
        "<mesh name='inline' vertex='0 0 0 1 0 0 0 1 0 0 0 1'/>"
        "<texture type='skybox' builtin='gradient' width='8'/></asset></mujoco>");
    const Asset& asset = model.asset.at(0);
    EXPECT_EQ(asset.mesh[0].file, "a.obj");
    EXPECT_EQ(asset.texture[0].file, "t.png");
    EXPECT_EQ(asset.model[0].file, "arm.xml");
    // The inline mesh and the builtin texture name no file. Resolution has to pass over them,
    // neither failing nor filling in a path.
    EXPECT_FALSE(asset.mesh[1].file);
    EXPECT_FALSE(asset.texture[1].file);
}

TEST_F(AssetTree, AssetDirAloneAndMeshDirOverridingIt) {
    // `a.obj` and `h.png` exist in both directories, so the path that comes back shows which
    // directory was preferred. `arm.xml` lies in the model directory alone.
    for (const char* file : {"assets/a.obj", "assets/t.png", "assets/h.png", "assets/c.ply", "meshes/a.obj",
                             "meshes/h.png", "arm.xml"})
        write(file);
    const std::string assets =
        "<asset><mesh file='a.obj'/><texture name='t' file='t.png'/><hfield file='h.png' size='1 1 1 1'/>"
        "<gsplat name='c' file='c.ply'/><model file='arm.xml'/></asset>";

    const Mujoco alone = resolved("<mujoco><compiler assetdir='assets'/>" + assets + "</mujoco>");
    const Asset& a = alone.asset.at(0);
    EXPECT_EQ(a.mesh[0].file, "assets/a.obj");
    EXPECT_EQ(a.texture[0].file, "assets/t.png");
    EXPECT_EQ(a.hfield[0].file, "assets/h.png");
    EXPECT_EQ(a.gsplat[0].file, "assets/c.ply");
    // Attached models do not follow `assetdir`: the name stays relative to the model directory.
    EXPECT_EQ(a.model[0].file, "arm.xml");

    // The later compiler section adds the mesh directory.
    const Mujoco both =
        resolved("<mujoco><compiler assetdir='assets'/>" + assets + "<compiler meshdir='meshes/'/></mujoco>");
    // The section with `meshdir` stands after the assets and still applies to them, so resolution
    // has to work from the merged sections. Meshes and height fields move to `meshes`; textures
    // and splats stay with `assetdir`. The trailing slash in `meshes/` leaves no double separator
    // in the result.
    const Asset& b = both.asset.at(0);
    EXPECT_EQ(b.mesh[0].file, "meshes/a.obj");
    EXPECT_EQ(b.hfield[0].file, "meshes/h.png");
    EXPECT_EQ(b.texture[0].file, "assets/t.png");
    EXPECT_EQ(b.gsplat[0].file, "assets/c.ply");
}

TEST_F(AssetTree, FilesNextToTheirIncludeFileAreFoundThroughIt) {
    // For `m.obj` the primary path would be `meshes/m.obj`, which is not there, so the lookup
    // turns to the directory of `part.xml`. For `../t.png` that directory gives `parts/../t.png`,
    // which shortens to `t.png`.
    write("parts/part.xml", "<mujoco><asset><mesh file='m.obj'/><texture name='t' file='../t.png'/></asset></mujoco>");
    write("parts/m.obj");
    write("t.png");
    write("b.obj");
    const Mujoco model = resolved(
        "<mujoco><compiler meshdir='meshes' texturedir='textures'/><include file='parts/part.xml'/>"
        "<asset><mesh file='b.obj'/></asset></mujoco>");
    // The result is relative to the model directory, not to the include file. The included asset
    // section comes first because its include stands before the section of the main document.
    EXPECT_EQ(model.asset.at(0).mesh[0].file, "parts/m.obj");
    EXPECT_EQ(model.asset.at(0).texture[0].file, "t.png");
    // Missing from the mesh directory, found beside the model file itself.
    EXPECT_EQ(model.asset.at(1).mesh[0].file, "b.obj");
}

TEST_F(AssetTree, AbsoluteFilesStayAbsolute) {
    write("far/abs.obj");
    // The extra `.` shows that an absolute path is still shortened, while it gains no `meshdir`
    // prefix and is not made relative.
    const std::string absolute = (root_ / "far" / "." / "abs.obj").string();
    const Mujoco model =
        resolved("<mujoco><compiler meshdir='meshes'/><asset><mesh file='" + absolute + "'/></asset></mujoco>");
    EXPECT_EQ(model.asset.at(0).mesh[0].file, (root_ / "far" / "abs.obj").string());
}

TEST_F(AssetTree, AMissingFileEndsTheResolution) {
    write("a.obj");
    // The message gives the primary path in full and then the name as written in the document.
    EXPECT_EQ(failure("<mujoco><compiler meshdir='meshes'/><asset><mesh file='none.obj'/></asset></mujoco>"),
              "Invalid path `" + (root_ / "meshes" / "none.obj").string() +
                  "`: asset `none.obj` was not found at the primary path or relative to its include file");

    // Files resolved before the failure keep their new paths.
    Mujoco model = from_buf_async(
        "<mujoco><asset><mesh file='a.obj'/><texture name='t' file='x/t.png'/></asset></mujoco>", std::nullopt,
        loader_);
    // Resolution changes the model in place, so a throw leaves it partly done. The mesh comes
    // before the texture, and the texture that failed keeps its text as written.
    EXPECT_THROW(post_parse::resolve_asset_paths(model, root_, loader_), ParseError);
    EXPECT_EQ(model.asset[0].mesh[0].file, "a.obj");
    EXPECT_EQ(model.asset[0].texture[0].file, "x/t.png");
}

TEST(PostParse, ADocumentWithoutPathChecksFilesAsWritten) {
    testing::MemoryFiles files;
    // Stored under a bare relative name, so the lookup succeeds just when nothing is put in front
    // of `a.obj`.
    files.add("a.obj", "");
    Mujoco model = from_buf_async("<mujoco><asset><mesh file='a.obj'/></asset></mujoco>", std::nullopt, files);
    post_parse::resolve_asset_paths(model, fs::path(), files);
    EXPECT_EQ(model.asset[0].mesh[0].file, "a.obj");

    // A model named by a bare file name: its own directory is the empty one.
    Mujoco bare = from_buf_async("<mujoco><compiler meshdir='meshes'/><asset><mesh file='a.obj'/></asset></mujoco>",
                                 fs::path("robot.xml"), files);
    // `meshes/a.obj` is not in memory, so the fallback applies. The location names `robot.xml`,
    // whose parent is the empty path, and this leads back to `a.obj`.
    post_parse::resolve_asset_paths(bare, fs::path(), files);
    EXPECT_EQ(bare.asset[0].mesh[0].file, "a.obj");

    // With an empty model directory the primary path equals the name as written, so both parts of
    // the message show `b.obj`.
    Mujoco missing = from_buf_async("<mujoco><asset><mesh file='b.obj'/></asset></mujoco>", std::nullopt, files);
    try {
        post_parse::resolve_asset_paths(missing, fs::path(), files);
        FAIL();
    } catch (const ParseError& error) {
        EXPECT_STREQ(error.what(),
                     "Invalid path `b.obj`: asset `b.obj` was not found at the primary path or relative to its "
                     "include file");
    }
}

// Path bytes that are not UTF-8 are kept, never replaced.
TEST_F(AssetTree, PathBytesAreKept) {
    // The byte 0xFF cannot occur in UTF-8 text, so a conversion that replaced invalid bytes would
    // change this name.
    const std::string odd = "odd\xff";
    Mesh mesh;
    mesh.set_file(fs::path(odd + "/a.obj"));
    EXPECT_EQ(mesh.file, odd + "/a.obj");
    Model attached;
    attached.set_file(fs::path(odd));
    EXPECT_EQ(attached.file, odd);

    // A model directory with such a name: the primary path works; its
    // include files cannot be named in source locations, which is said.
    write(fs::path(odd) / "a.obj");
    write(fs::path(odd) / "parts/m.obj");
    write(fs::path(odd) / "parts/part.xml", "<mujoco><asset><mesh file='m.obj'/></asset></mujoco>");
    // The file lies directly in the model directory, so the primary path is enough and no location
    // has to be turned back into a path.
    EXPECT_EQ(resolved("<mujoco><asset><mesh file='a.obj'/></asset></mujoco>", odd).asset[0].mesh[0].file, "a.obj");
    try {
        resolved("<mujoco><include file='parts/part.xml'/></mujoco>", odd);
        FAIL();
    } catch (const ParseError& error) {
        // `m.obj` lies beside `part.xml`, so it could be found just through the include file. A
        // partial match is used, so the spelling of the directory within the message does not
        // matter.
        EXPECT_NE(std::string(error.what()).find("asset `m.obj` was not found at the primary path or relative to its "
                                                 "include file, and the model directory is not valid UTF-8"),
                  std::string::npos)
            << error.what();
    }
}

}  // namespace
}  // namespace mjcf
