/*
 * Exercises the baking front end on real files: small cubes are written to a temporary directory,
 * decompose_path splits them, and the report and the files on disk are compared with exact names
 * and text. A cube is already convex, so one part per mesh is expected and the tests can
 * concentrate on paths, formats and errors. The fixture gives each test its own directory and
 * removes it afterwards. The last test formats hand-made parts in memory and needs no files.
 */
#include <rararerud_coacd/bake/persister.hpp>
#include <rararerud_coacd/bake/runner.hpp>

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <filesystem>
#include <fstream>
#include <algorithm>
#include <cstdio>
#include <sstream>

namespace {

using namespace rararerud_coacd;
using namespace rararerud_coacd::bake;
namespace fs = std::filesystem;

// The bits of i choose the corner: bit 0 is x, bit 1 is y and bit 2 is z, so i = 5 gives (x + 1,
// 0, 1). Face numbers start at 1 as OBJ requires, and their winding makes the normals point
// outwards.
std::string cube_obj(const std::string& name, float x) {
    std::string text = "o " + name + "\n";
    for (int i = 0; i < 8; ++i) {
        text += fmt::format("v {} {} {}\n", x + (i & 1), (i >> 1) & 1, (i >> 2) & 1);
    }
    text += "f 1 3 2\nf 2 3 4\nf 5 6 7\nf 6 8 7\nf 1 2 5\nf 2 6 5\nf 3 7 4\nf 4 7 8\nf 1 5 3\nf 3 5 7\nf 2 4 6\nf 4 8 6\n";
    return text;
}

// The same twelve triangles as in cube_obj, counted from 0. STL shares no vertices, so each facet
// writes its own three corners. The solid is called "cube" whatever the file name, which lets a
// test see where the reported mesh name comes from.
std::string cube_stl() {
    std::string text = "solid cube\n";
    const int faces[12][3] = {{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6}, {0, 1, 4}, {1, 5, 4},
                              {2, 6, 3}, {3, 6, 7}, {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5}};
    for (const auto& f : faces) {
        text += "facet normal 0 0 0\nouter loop\n";
        for (const int i : f) text += fmt::format("vertex {} {} {}\n", i & 1, (i >> 1) & 1, (i >> 2) & 1);
        text += "endloop\nendfacet\n";
    }
    return text + "endsolid cube\n";
}

std::string read(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Creates missing parent folders first. The stream is a temporary, so the file is flushed and
// closed when the statement ends and can be read straight away.
void write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

class Bake : public ::testing::Test {
protected:
    void SetUp() override {
        // The test name and process id keep tests that run at the same time in separate processes
        // out of each other's directory.
        root_ = fs::temp_directory_path() /
                fmt::format("coacd-bake-{}-{}", ::testing::UnitTest::GetInstance()->current_test_info()->name(), ::getpid());
        // Clears whatever an interrupted run with the same name and process id may have left.
        fs::remove_all(root_);
        fs::create_directories(root_);
    }
    void TearDown() override { fs::remove_all(root_); }
    fs::path root_;
};

TEST_F(Bake, DefaultTargetWritesBesideTheSource) {
    write(root_ / "a/b.obj", cube_obj("b", 0));
    const DecomposeReport report = decompose_path(root_ / "a/b.obj", DecomposeOptions{});
    ASSERT_EQ(report.files.size(), 1u);
    ASSERT_FALSE(report.files[0].fatal_error);
    ASSERT_EQ(report.files[0].meshes.size(), 1u);
    const MeshReport& mesh = report.files[0].meshes[0];
    EXPECT_EQ(mesh.name, "b");
    EXPECT_EQ(mesh.part_count, 1u);
    // The reported path is relative to the source's own folder, and a first part carries no
    // number.
    EXPECT_EQ(mesh.part_files, std::vector<std::string>{"convex_parts/b_convex.obj"});
    const std::string text = read(root_ / "a/convex_parts/b_convex.obj");
    // rfind with position 0 matches only at the start, so this pins the header without fixing the
    // vertex order.
    EXPECT_EQ(text.rfind("o b_convex\ng b_convex\nv ", 0), 0u) << text;
    for (const auto& entry : fs::directory_iterator(root_ / "a/convex_parts")) {
        EXPECT_EQ(entry.path().filename(), "b_convex.obj") << "temporary file left";
    }
}

TEST_F(Bake, DirectoryInputsMirrorTheTreeOrWriteBesideEachSource) {
    write(root_ / "in/x/y.stl", cube_stl());
    DecomposeOptions options;
    // The tree below the input is repeated below the output: in/x/y.stl becomes
    // out/x/y_convex.obj, reported relative to the output folder.
    options.output = (root_ / "out").string() + "/";
    DecomposeReport report = decompose_path(root_ / "in", options);
    ASSERT_EQ(report.files.size(), 1u);
    // The name is the file's stem, not the "cube" written inside the STL.
    EXPECT_EQ(report.files[0].meshes.at(0).name, "y");
    EXPECT_EQ(report.files[0].meshes.at(0).part_files, std::vector<std::string>{"x/y_convex.obj"});
    EXPECT_TRUE(fs::exists(root_ / "out/x/y_convex.obj"));

    report = decompose_path(root_ / "in", DecomposeOptions{});
    // With the default target the path is relative to each source's folder, not to the input root,
    // so "x/" no longer appears.
    EXPECT_EQ(report.files.at(0).meshes.at(0).part_files, std::vector<std::string>{"convex_parts/y_convex.obj"});
    EXPECT_TRUE(fs::exists(root_ / "in/x/convex_parts/y_convex.obj"));
}

TEST_F(Bake, ExplicitFileTargets) {
    write(root_ / "two.obj", cube_obj("body", 0) + cube_obj("wheel", 3));
    DecomposeOptions options;
    // The upper-case extension must select STL and also survive unchanged in the reported file
    // name.
    options.output = (root_ / "parts.STL").string();
    DecomposeReport report = decompose_path(root_ / "two.obj", options);
    ASSERT_EQ(report.files.at(0).meshes.size(), 2u);
    EXPECT_EQ(report.files[0].meshes[0].name, "body");
    EXPECT_EQ(report.files[0].meshes[1].name, "wheel");
    // An explicit file holds the parts of all meshes, so the second mesh names the same file as
    // the target.
    EXPECT_EQ(report.files[0].meshes[1].part_files, std::vector<std::string>{"parts.STL"});
    const std::string stl = read(root_ / "parts.STL");
    EXPECT_EQ(stl.rfind("solid body_convex\n  facet normal ", 0), 0u);
    EXPECT_NE(stl.find("endsolid body_convex\nsolid wheel_convex\n"), std::string::npos);

    options.output = (root_ / "parts.obj").string();
    decompose_path(root_ / "two.obj", options);
    const std::string obj = read(root_ / "parts.obj");
    const std::size_t wheel = obj.find("o wheel_convex\n");
    ASSERT_NE(wheel, std::string::npos);
    // The wheel's faces continue after the body's eight vertices.
    std::istringstream lines(obj.substr(wheel));
    std::string line;
    // Starts above any index these two cubes can produce. If no face line is parsed it stays at
    // 1000 and the check below fails instead of passing by accident.
    int lowest = 1000;
    while (std::getline(lines, line)) {
        int a = 0, b = 0, c = 0;
        if (std::sscanf(line.c_str(), "f %d %d %d", &a, &b, &c) == 3) lowest = std::min({lowest, a, b, c});
    }
    EXPECT_EQ(lowest, 9);

    try {
        // A directory may hold many sources, so it cannot be aimed at a single file. FAIL is
        // reached only if no exception is thrown.
        decompose_path(root_, options);
        FAIL();
    } catch (const DecomposeError& error) {
        EXPECT_EQ(error.what(), fmt::format("directory input cannot target explicit file '{}'; pass a directory output "
                                            "instead",
                                            (root_ / "parts.obj").string()));
    }
}

TEST_F(Bake, AnOutputThatIsTheInputFileIsRefused) {
    write(root_ / "b.obj", cube_obj("b", 0));
    DecomposeOptions options;
    options.output = (root_ / "b.obj").string();
    EXPECT_THROW(decompose_path(root_ / "b.obj", options), DecomposeError);
    // Reading the source again shows that the refusal came before anything was written over it.
    EXPECT_EQ(read(root_ / "b.obj"), cube_obj("b", 0));
}

TEST_F(Bake, ParseOutput) {
    EXPECT_EQ(parse_output("").kind, OutputTarget::Kind::Directory);
    // The default folder's name is recognised as the default target, whereas another plain name
    // such as "parts" is a directory.
    EXPECT_EQ(parse_output("convex_parts").kind, OutputTarget::Kind::Default);
    EXPECT_EQ(parse_output("parts").kind, OutputTarget::Kind::Directory);
    // A trailing slash wins over the extension, so this is a directory and not an OBJ file.
    EXPECT_EQ(parse_output("dir.obj/").kind, OutputTarget::Kind::Directory);
    EXPECT_EQ(parse_output("parts.Obj").format, PartFileFormat::Obj);
    EXPECT_EQ(parse_output("parts.STL").format, PartFileFormat::Stl);
    try {
        parse_output("parts.ply");
        FAIL();
    } catch (const DecomposeError& error) {
        // Both sides are C strings, so the text has to be compared with STREQ; EXPECT_EQ would
        // compare pointers.
        EXPECT_STREQ(error.what(),
                     "output 'parts.ply' has unsupported extension '.ply'; only .obj and .stl are supported for "
                     "explicit file output");
    }
}

TEST_F(Bake, DryRunWritesNothing) {
    write(root_ / "a/b.obj", cube_obj("b", 0));
    DecomposeOptions options;
    // A dry run still decomposes the mesh, which is why the part count and file names are filled
    // in, but even the output folder must not be created.
    options.dry_run = true;
    options.output = (root_ / "out").string();
    const DecomposeReport report = decompose_path(root_ / "a", options);
    EXPECT_EQ(report.files.at(0).meshes.at(0).part_files, std::vector<std::string>{"b_convex.obj"});
    EXPECT_EQ(report.files[0].meshes[0].part_count, 1u);
    EXPECT_FALSE(fs::exists(root_ / "out"));
}

TEST_F(Bake, FileAndMeshFailuresAreReported) {
    write(root_ / "empty.obj", "# nothing\n");
    // The face uses vertex 2 twice, so its cross product is zero. The file parses, but no triangle
    // is left after filtering.
    write(root_ / "flat.obj", "o flat\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 2\n");
    write(root_ / "noext", "");
    write(root_ / "mesh.ply", "");
    // A file that cannot be loaded is recorded in its report entry, not thrown. The lambda returns
    // a copy of the error because the report is a temporary.
    const auto fatal = [&](const fs::path& path) { return decompose_path(path, DecomposeOptions{}).files.at(0).fatal_error; };
    EXPECT_EQ(fatal(root_ / "noext"), "mesh file has no extension");
    EXPECT_EQ(fatal(root_ / "mesh.ply"), "unsupported mesh format '.ply' (only .obj/.stl)");
    EXPECT_EQ(fatal(root_ / "empty.obj"), "failed to parse OBJ: Empty OBJ file:" + (root_ / "empty.obj").string());
    EXPECT_EQ(fatal(root_ / "missing.obj"),
              "failed to read " + (root_ / "missing.obj").string() + ": No such file or directory (os error 2)");
    // Only the prefix is compared, so the reason that follows it is left open.
    EXPECT_EQ(fatal(root_ / "missing.stl")->rfind("failed to read STL: ", 0), 0u);

    const DecomposeReport flat = decompose_path(root_ / "flat.obj", DecomposeOptions{});
    const MeshReport& mesh = flat.files.at(0).meshes.at(0);
    // The failure belongs to the mesh, not to the file, and carries the CoACDError text including
    // its "invalid input: " prefix.
    EXPECT_EQ(mesh.skipped_reason,
              "failed: CoACD decomposition failed: invalid input: mesh has no valid triangles after filtering degenerate "
              "triangles");
    EXPECT_EQ(mesh.part_count, 0u);
    EXPECT_TRUE(mesh.part_files.empty());

    write(root_ / "b.obj", cube_obj("b", 0));
    // A regular file sits where a parent folder is needed, so creating blocked/out fails with "Not
    // a directory". The error must end up in the mesh's report.
    write(root_ / "blocked", "a file where a directory must go");
    DecomposeOptions options;
    options.output = (root_ / "blocked/out").string() + "/";
    const MeshReport io = decompose_path(root_ / "b.obj", options).files.at(0).meshes.at(0);
    EXPECT_EQ(io.skipped_reason, "failed: IO error at " + (root_ / "blocked/out").string() + ": Not a directory (os error 20)");
}

TEST_F(Bake, ALinkLoopIsEnteredOnce) {
    write(root_ / "in/sub/m.stl", cube_stl());
    // The link points back to its own ancestor. Following it without a check would find the file
    // again as in/sub/loop/sub/m.stl, and so on without end.
    fs::create_directory_symlink(root_ / "in", root_ / "in/sub/loop");
    std::vector<fs::path> files;
    collect_into(root_ / "in", files);
    EXPECT_EQ(files, std::vector<fs::path>{root_ / "in/sub/m.stl"});
}

TEST(PartFile, WritesShortestNumbersWithoutExponents) {
    ConvexMeshPart part;
    // Covers the awkward numbers: -0.0 keeps its sign as "-0", and 1e-7 is written out as
    // 0.0000001.
    part.vertices = {{0, 0, -0.0}, {1, 0, 0}, {0, 0.5, 0}, {0, 0, 1e-7}};
    part.triangles = {{0, 2, 1}, {0, 1, 3}};
    const std::vector<NamedParts> meshes{{"x", {part, part}}};
    // The same part given twice shows the numbering: the second gets the suffix _1, and its faces
    // move up by the four vertices already written, so {0, 2, 1} is first "1 3 2" and then "5 7
    // 6".
    EXPECT_EQ(part_file_text(PartFileFormat::Obj, meshes),
              "o x_convex\ng x_convex\nv 0 0 -0\nv 1 0 0\nv 0 0.5 0\nv 0 0 0.0000001\nf 1 3 2\nf 1 2 4\n"
              "o x_convex_1\ng x_convex_1\nv 0 0 -0\nv 1 0 0\nv 0 0.5 0\nv 0 0 0.0000001\nf 5 7 6\nf 5 6 8\n");
    const std::vector<NamedParts> one{{"x", {part}}};
    const std::string stl = part_file_text(PartFileFormat::Stl, one);
    // The first facet starts at offset 15, just after the solid line, so searching from 20 finds
    // the second and cuts the text there. The expected normal follows from the winding: (0, 0.5,
    // 0) x (1, 0, 0) points along -z.
    EXPECT_EQ(stl.substr(0, stl.find("  facet", 20)),
              "solid x_convex\n  facet normal 0 0 -1\n    outer loop\n      vertex 0 0 -0\n      vertex 0 0.5 0\n"
              "      vertex 1 0 0\n    endloop\n  endfacet\n");
}

}  // namespace
