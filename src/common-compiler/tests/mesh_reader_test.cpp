/*
 * Feeds STL, OBJ, glTF and COLLADA bytes, largely built in memory by the test helpers, to
 * VorrikMeshLoader::read_buf and checks the resulting InFileMeshSet or the text of the LoadError.
 * The path passed along picks the format by its extension, appears in messages and is the base for
 * relative references, so it often names no real file. Refusal tests typically take a valid cube,
 * change one spot and compare the message. Tests that need files on disk first clear their own
 * directory under the temp directory, and those of warnings capture the log of
 * common_compiler::mesh.
 */
#include "test_support/mesh_files.hpp"

#include <common_compiler/mesh/reader.hpp>

#include <vorrik_log/testing/log_capture.hpp>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace common_compiler {
namespace {

using test::bytes_of;

// Gives the message of a refused file or "loaded", so one comparison covers both outcomes. Only
// LoadError is caught; another exception leaves the helper and fails the test.
std::string load_error_text(const Bytes& bytes, const std::filesystem::path& path) {
    try {
        VorrikMeshLoader().read_buf(bytes, path);
    } catch (const LoadError& e) {
        return e.what();
    }
    return "loaded";
}

std::vector<std::string> names(const InFileMeshSet& set) {
    std::vector<std::string> out;
    for (const auto& entry : set.meshes) out.push_back(entry.first);
    return out;
}

TEST(MeshReader, ExtensionIsAllLowerOrAllUpperCase) {
    // The same bytes are read under four names, so the outcome depends on the extension alone. A
    // mixed spelling and a missing extension give the same kind of error.
    const Bytes stl = test::stl_binary(test::unit_cube());
    EXPECT_EQ(VorrikMeshLoader().read_buf(stl, "parts/part.STL").meshes.size(), 1u);
    EXPECT_EQ(VorrikMeshLoader().read_buf(stl, "parts/part.stl").meshes.size(), 1u);
    EXPECT_EQ(load_error_text(stl, "parts/part.Stl"), "Invalid extension: parts/part.Stl");
    EXPECT_EQ(load_error_text(stl, "parts/part"), "Invalid extension: parts/part");
}

TEST(MeshReader, StlIsUnsharedWithNormalsOnlyWhenSomeSumIsPositive) {
    // The two triangles share corners 0 and 1 of the soup, but STL stores the corners of each
    // triangle separately, so the mesh gets 2 × 3 = 6 vertices numbered in file order.
    test::TriangleSoup two{{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{0, 2, 1}, {0, 1, 3}}};
    const InFileMeshSet set = VorrikMeshLoader().read_buf(test::stl_binary(two), "two.stl");
    EXPECT_EQ(set.file, "0");
    ASSERT_EQ(names(set), std::vector<std::string>{"0"});
    const assets::MeshData& mesh = set.meshes[0].second.mesh;
    EXPECT_EQ(mesh.vertices.size(), 6u);
    EXPECT_EQ(*mesh.triangles, (std::vector<assets::Triangle>{{0, 1, 2}, {3, 4, 5}}));
    // Normals (0, 0, -1) and (0, -1, 0): no sum above 0.001.
    EXPECT_FALSE(mesh.normal.has_value());
    // Turning the first triangle round makes its normal (0, 0, 1) with the sum 1. The second stays
    // at -1, so a single positive sum is enough for the mesh to get normals, in the binary and the
    // ASCII form.
    two.triangles[0] = {0, 1, 2};
    EXPECT_TRUE(read_stl_buf(test::stl_binary(two)).normal.has_value());
    EXPECT_TRUE(read_stl_buf(bytes_of(test::stl_ascii(two))).normal.has_value());
}

TEST(MeshReader, HostileStlIsRefused) {
    Bytes truncated = test::stl_binary(test::unit_cube());
    // 84 bytes of header and count plus 12 × 50 bytes of triangles make 684; cutting 20 leaves
    // 664.
    truncated.resize(truncated.size() - 20);
    EXPECT_EQ(load_error_text(truncated, "cube.stl"), "binary STL declares 12 triangles (684 bytes) but holds 664 bytes");
    Bytes huge = test::stl_binary(test::unit_cube());
    const std::uint32_t count = 0xFFFFFFFF;
    // The count follows the 80-byte header. The size check needs more than 32 bits here: 84 + 50 ×
    // 4294967295 would wrap to 34, and the file would seem long enough.
    std::memcpy(huge.data() + 80, &count, 4);
    EXPECT_NE(load_error_text(huge, "cube.stl").find("declares 4294967295 triangles"), std::string::npos);
    try {
        read_stl_file("no/such/part.stl");
        FAIL();
    } catch (const LoadError& e) {
        EXPECT_TRUE(e.is<LoadError::IoError>());
        EXPECT_STREQ(e.what(), "read_to_buf failed: no/such/part.stl: No such file or directory (os error 2)");
    }
    // `nan` is read as a number in ASCII STL and refused later by the check for finite
    // coordinates, so the message names the vertex instead of the line.
    EXPECT_EQ(load_error_text(bytes_of("solid x\n facet normal 0 0 1\n outer loop\n vertex 0 0 nan\n vertex 1 0 0\n"
                                       " vertex 0 1 0\n endloop\n endfacet\nendsolid\n"),
                              "x.stl"),
              "vertex 0 of mesh `0` has non-finite coordinates in STL");
    EXPECT_EQ(load_error_text(bytes_of("solid x\n facet normal 0 0 1\n outer loop\n vertex 0 0\n endloop\n"), "x.stl"),
              "ASCII STL line 5: invalid number `endloop`");
}

TEST(MeshReader, StlIsBinaryByItsSizeAndNeverEmpty) {
    // A binary header starting with "solid", with and without trailing bytes.
    Bytes binary = test::stl_binary(test::unit_cube());
    // The 25 characters, copied without a terminator, overwrite only the start of the 80-byte
    // header, so count and triangles stay intact. The size fits the count, which outweighs the
    // leading word `solid`; two extra bytes at the end, 686 instead of 684, don't change that.
    std::memcpy(binary.data(), "solid cube written by CAD", 25);
    EXPECT_EQ(read_stl_buf(binary).triangles->size(), 12u);
    binary.insert(binary.end(), {'\n', '\n'});
    EXPECT_EQ(read_stl_buf(binary).triangles->size(), 12u);
    const std::string ascii = test::stl_ascii(test::unit_cube());
    EXPECT_EQ(read_stl_buf(bytes_of(ascii)).triangles->size(), 12u);
    // Truncated after its first line, an ASCII file holds no triangle.
    EXPECT_EQ(load_error_text(bytes_of(ascii.substr(0, ascii.find('\n') + 1)), "parts/arm.stl"),
              "STL file parts/arm.stl holds no triangles");
    EXPECT_EQ(load_error_text(test::stl_binary({}), "empty.STL"), "STL file empty.STL holds no triangles");
}

TEST(MeshReader, ObjBadIndexAndEmptyFileAreRefused) {
    // OBJ counts from 1 and the messages from 0, so vertex `9` is reported as index 8 and normal
    // `4` as index 3. `1e999` is spelled like a number but too large for a float, so it is caught
    // as a non-finite coordinate and not as a bad word. The last file has a vertex but no face and
    // counts as empty.
    EXPECT_EQ(load_error_text(bytes_of("v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 9\n"), "bad.obj"),
              "OBJ vertex index 8 out of range for 3 entries in bad.obj");
    EXPECT_EQ(load_error_text(bytes_of("v 0 0 0\nv 1 0 0\nv 0 1 0\nvn 0 0 1\nf 1//1 2//1 3//4\n"), "bad.obj"),
              "OBJ normal index 3 out of range for 1 entries in bad.obj");
    EXPECT_EQ(load_error_text(bytes_of("v 0 0 0\nv 1 0 1e999\nv 0 1 0\nf 1 2 3\n"), "bad.obj"),
              "vertex 1 of mesh `model_0` has non-finite coordinates in bad.obj");
    EXPECT_EQ(load_error_text(bytes_of("# nothing\nv 0 0 0\n"), "dir/empty.obj"), "Empty OBJ file:dir/empty.obj");
}

TEST(MeshReader, ObjWordsTheReaderWouldMisreadAreRefusedByLine) {
    // A line feed, a carriage return with line feed and a lone carriage return each end one line
    // for the numbering. 4294967297 is 2^32 + 1: cut to 32 bits it would become 1 and name the
    // first vertex, so the word itself is refused.
    const std::pair<std::string, std::string> cases[] = {
        {"v 0 0 0\nv 1 0 0\nv nan 1 0\nf 1 2 3\n", "OBJ line 3: invalid number `nan` in bad.obj"},
        {"v 0 0 0\r\nvn 0 0 inf\r\n", "OBJ line 2: invalid number `inf` in bad.obj"},
        {"v 0 0 0\rv 1 0 0\rvt 0.5 x\r", "OBJ line 3: invalid number `x` in bad.obj"},
        {"v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 4294967297\n", "OBJ line 4: invalid face index `4294967297` in bad.obj"},
        {"v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1/1/4294967297 2 3\n", "OBJ line 4: invalid face index `1/1/4294967297` in bad.obj"},
    };
    for (const auto& [text, message] : cases) EXPECT_EQ(load_error_text(bytes_of(text), "bad.obj"), message) << text;
    // Signs, exponents, relative indices and comments stay readable.
    const InFileMeshSet set =
        VorrikMeshLoader().read_buf(bytes_of("v +0 0 0 # origin\nv 1e0 0 0\nv 0 .5 -0\nf -3 -2 -1\n"), "good.obj");
    // The face -3 -2 -1 counts back from the latest vertex and so names the three vertices in
    // order. `.5` and `-0` are accepted spellings, and -0 compares equal to 0.
    EXPECT_EQ(set.meshes[0].second.mesh.vertices[2], Eigen::Vector3f(0.0f, 0.5f, 0.0f));
}

TEST(MeshReader, ObjNamesAreUniqueAndTexcoordsFlipped) {
    // The first face comes before any `o` line, so its model gets a generated name and position 0.
    // The two `arm` models have positions 1 and 2, hence arm_2 for the second.
    const std::string faces = "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0.25 0.1\nf 1/1 2/1 3/1\n";
    const InFileMeshSet set =
        VorrikMeshLoader().read_buf(bytes_of(faces + "o arm\nf 1 2 3\no arm\nf 1 3 2\n"), "robot.obj");
    // Suffixes count from the model's own position.
    EXPECT_EQ(names(set), (std::vector<std::string>{"model_0", "arm", "arm_2"}));
    const assets::MeshData& first = set.meshes[0].second.mesh;
    ASSERT_TRUE(first.texcoord.has_value());
    // The second coordinate is stored as 1 - 0.1 = 0.9. Faces without texture indices leave
    // texcoord unset, even though the file has a `vt` line.
    EXPECT_EQ((*first.texcoord)[0], Eigen::Vector2f(0.25f, 0.9f));
    EXPECT_FALSE(set.meshes[1].second.mesh.texcoord.has_value());
    auto bundles = InFileMeshSet(set).into_render_meshes();
    EXPECT_FALSE(bundles[0].second.material.has_value());
}

TEST(MeshReader, UniqueNamesAvoidExplicitNames) {
    struct Case {
        std::string candidate;
        std::size_t index;
        std::string expected;
    };
    std::set<std::string> used;
    // These names are reserved before the first call, so that a generated name can't take one that
    // a later mesh brings itself.
    const std::set<std::string> explicit_names{"mesh_0", "mesh_0_1"};
    // The calls build on each other through `used`, so their order matters. Index 0 finds mesh_0
    // reserved and takes mesh_0_0; then the mesh that has the name mesh_0 gets it; the next call
    // for index 0 finds mesh_0_0 used and mesh_0_1 reserved and ends at mesh_0_2. Suffixes start
    // at the index, so the second mesh_3 becomes mesh_3_3.
    for (const Case& c : {Case{"", 0, "mesh_0_0"}, Case{"mesh_0", 1, "mesh_0"}, Case{"", 0, "mesh_0_2"},
                          Case{"", 3, "mesh_3"}, Case{"", 3, "mesh_3_3"}}) {
        EXPECT_EQ(unique_in_file_path(c.candidate, "mesh", c.index, used, explicit_names), c.expected);
    }
}

TEST(MeshReader, GltfPrimitivesAreKeyedByMeshAndPrimitive) {
    test::Gltf gltf = test::gltf_of(test::unit_cube(), 3);
    gltf.document["meshes"][0]["primitives"][1]["mode"] = 5;  // a strip: skipped, still counted
    const InFileMeshSet set = VorrikMeshLoader().read_buf(test::gltf_text(gltf), "scene.gltf");
    // The key is made of the mesh index and the primitive index in the document, so a skipped
    // primitive leaves a hole and the third one keeps 0/2.
    EXPECT_EQ(names(set), (std::vector<std::string>{"0/0", "0/2"}));
    EXPECT_EQ(set.meshes[0].second.mesh.name, "");

    gltf.document["meshes"][0]["primitives"][2].erase("indices");
    EXPECT_EQ(load_error_text(test::gltf_text(gltf), "scene.gltf"), "missing indices at file scene.gltf mesh 0 primitive 2");
}

TEST(MeshReader, GltfIndicesAndAccessorsAreBoundsChecked) {
    test::TriangleSoup soup = test::unit_cube();
    // The cube has vertices 0 to 7, so 8 is the first index out of range and tests the exact
    // limit.
    soup.triangles[4][1] = 8;
    EXPECT_EQ(load_error_text(test::glb(test::gltf_of(soup)), "bad.glb"),
              "triangle 4 of mesh `` has index 8 out of range for 8 vertices in bad.glb");
    test::Gltf gltf = test::gltf_of(test::unit_cube());
    // Only the claimed number of elements grows while the buffer view keeps its size, so the end
    // of the last element has to be checked against the view.
    gltf.document["accessors"][0]["count"] = 100;
    EXPECT_EQ(load_error_text(test::glb(gltf), "bad.glb"),
              "invalid accessor 0: elements run past the end of the buffer view at file bad.glb");
}

// External buffers are relative paths from the glTF file's directory, the
// sibling directories of a robot package included; other schemes are refused.
TEST(MeshReader, GltfBufferUrisResolveFromTheMeshDirectory) {
    const auto root = std::filesystem::path(testing::TempDir()) / "gltf_uri_test";
    // A directory left by an earlier run could hold the file copied into sub/ below, and the
    // lookup that is expected to fail would then succeed.
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root / "meshes/sub");
    test::Gltf gltf = test::gltf_of(test::unit_cube());
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before it is read.
    std::ofstream(root / "meshes/cube data.bin", std::ios::binary)
        .write(reinterpret_cast<const char*>(gltf.binary.data()), std::streamsize(gltf.binary.size()));
    std::ofstream(root / "x.bin", std::ios::binary)
        .write(reinterpret_cast<const char*>(gltf.binary.data()), std::streamsize(gltf.binary.size()));
    const auto read_with_uri = [&](const std::string& uri) {
        gltf.document["buffers"][0]["uri"] = uri;
        return load_error_text(bytes_of(gltf.document.dump()), root / "meshes/sub/scene.gltf");
    };
    EXPECT_EQ(read_with_uri("../cube%20data.bin"), "loaded");
    EXPECT_EQ(read_with_uri("../../x.bin"), "loaded");
    EXPECT_NE(read_with_uri("cube%20data.bin").find("can't import buffer: <"), std::string::npos) << "not in sub/";
    // With the file copied next to scene.gltf, the URI that has just failed loads, so the base is
    // the directory of the glTF file and not its parent.
    std::filesystem::copy_file(root / "meshes/cube data.bin", root / "meshes/sub/cube data.bin");
    EXPECT_EQ(read_with_uri("cube%20data.bin"), "loaded");
    // No directory `more` exists, so the path has to be shortened by its text before the file is
    // opened; the file system would fail on the missing step.
    EXPECT_EQ(read_with_uri("./more/../cube%20data.bin"), "loaded");
    EXPECT_EQ(read_with_uri("/etc/passwd"), "Invalid path `/etc/passwd`: absolute paths are not allowed in mesh file references");
    EXPECT_EQ(read_with_uri("file:///etc/passwd"),
              "Invalid path `file:///etc/passwd`: only relative paths and data: URIs are allowed in mesh file references");
    EXPECT_EQ(read_with_uri("https://example.org/x.bin"),
              "Invalid path `https://example.org/x.bin`: only relative paths and data: URIs are allowed in mesh file references");
    EXPECT_NE(read_with_uri("missing.bin").find("can't import buffer: <"), std::string::npos) << "geometry is never optional";
}

TEST(MeshReader, AGltfBufferOfTheWrongSizeCannotBeImported) {
    const auto error = [](const Bytes& bytes, const char* path) {
        // The detail that follows the opening angle bracket is not compared. If there is none,
        // find gives npos and substr returns the whole text, so an unexpected message shows up in
        // full.
        const std::string text = load_error_text(bytes, path);
        return text.substr(0, text.find('<'));
    };
    test::Gltf longer = test::gltf_of(test::unit_cube());
    // Padding of a GLB chunk adds at most three bytes, so it can't make up for the four that are
    // claimed in excess.
    longer.document["buffers"][0]["byteLength"] = longer.binary.size() + 4;
    EXPECT_EQ(error(test::gltf_text(longer), "cube.gltf"), "can't import buffer: ");
    EXPECT_EQ(error(test::glb(longer), "cube.glb"), "can't import buffer: ");
    EXPECT_EQ(error(bytes_of("{\"asset\": "), "cube.gltf"), "invalid content: ");
}

TEST(MeshReader, DaeMeshCarriesItsMaterial) {
    const InFileMeshSet set = VorrikMeshLoader().read_buf(bytes_of(test::dae_text(test::unit_cube())), "cube.dae");
    ASSERT_EQ(names(set), std::vector<std::string>{"cube"});
    ASSERT_TRUE(set.meshes[0].second.material.has_value());
    // The mesh holds only the key of its material, which into_render_meshes looks up in
    // set.materials, so the entry has to exist there.
    EXPECT_TRUE(set.materials.contains(*set.meshes[0].second.material));
    EXPECT_EQ(InFileMeshSet(set).into_render_meshes().size(), 1u);
    EXPECT_NE(load_error_text(bytes_of("<COLLADA>"), "bad.dae").find("\"bad.dae\": "), std::string::npos);
}

TEST(MeshReader, DaeListsTheColladaReaderCannotWalkAreRefusedNamingTheFileAndTheValue) {
    const std::string cube = test::dae_text(test::unit_cube());
    const auto replaced = [&](std::string_view from, std::string_view to) {
        // Works on a copy, so the cases don't affect each other, and changes only the first
        // occurrence. If the fixture no longer has the text, the EXPECT names it and replace then
        // throws out_of_range.
        std::string text = cube;
        const std::size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return text.replace(at, from.size(), to);
    };
    std::string polygons = replaced("<triangles count=\"12\"", "<polygons count=\"2\"");
    // 12 is the length of the closing tag. Both tags have to change, or the file would be refused
    // for mismatched tags before its `p` lists are counted.
    polygons.replace(polygons.find("</triangles>"), 12, "</polygons>");
    std::string no_list = cube;
    no_list.erase(no_list.find("<p>"), no_list.find("</p>") + 4 - no_list.find("<p>"));
    struct Case {
        std::string text;
        std::string message;
    };
    // Byte numbers point just behind the opening bracket of an element: `inPut` and the comment,
    // inserted at the same offset 900, are reported at 901 and 904, the comment by its content.
    // They depend on the exact text of dae_text, so a change to that fixture moves them. Index
    // counts follow from the declared triangles: 11 × 3 = 33 vertices with one index each, while
    // an input at offset 1 makes two indices per vertex and 36 × 2 = 72. Index 8 is one past the
    // cube's vertices 0 to 7.
    const Case cases[] = {
        {replaced("<p>0 ", "<p>2\"2 "), "holds `2\"2`, which is not a whole number"},
        {replaced("<p>0 ", "<p>-1 "), "holds `-1`, which is not a whole number"},
        {replaced("count=\"24\"", "count=\"4000000000\""), "<float_array> at byte "},
        {replaced("<triangles count=\"12\"", "<triangles count=\"99999999999999999999\""), "declares a count of 99999999999999999999, "},
        {replaced("count=\"24\"", "count=\"0\""), "<float_array> at byte 314 declares no values (count 0)"},
        {replaced(" count=\"24\"", ""), "declares no values (count missing)"},
        {replaced("count=\"24\"", "count=\"25\""), "<float_array> at byte 314 holds 24 values, fewer than its count of 25"},
        {replaced("<triangles count=\"12\"", "<triangles count=\"11\""), "<p> of <triangles> at byte 901 holds 36 indices, not the 33 of 33 vertices with 1 each"},
        {replaced("offset=\"0\"/>", "offset=\"1\"/>"), "holds 36 indices, not the 72 of 36 vertices with 2 each"},
        {replaced("source=\"#cube-positions\"", "source=\"#nowhere\""), "<input> at byte 745 names `#nowhere`, which is no element of the file"},
        {replaced("source=\"#cube-vertices\"", "source=\"#cube-positions\""), "names `#cube-positions` as its source, which is not a <vertices>"},
        {replaced("<p>0 ", "<p>8 "), "<p> of <triangles> at byte 901 holds index 8, past the 8 elements of its input"},
        {polygons, "<polygons> at byte 818 declares a count of 2 but holds 1 <p> lists"},
        {replaced("url=\"#scene\"", "url=\"other.dae#scene\""), "<instance_visual_scene> at byte 1245 names `other.dae#scene`, which is no element"},
        {replaced("url=\"#cube-mesh\"", "url=\"#cube\""), "<instance_geometry> at byte 1130 names `#cube`, which is no element"},
        {replaced("count=\"24\">", "count=\"24\">1e "), "<float_array> at byte 314 holds `1e`, which is not a real number"},
        {replaced("offset=\"0\"/>", "offset=\"0\"/><inPut/>"), "<inPut> at byte 901 is no element the COLLADA reader reads inside <triangles>"},
        {replaced("semantic=\"VERTEX\"", "semantic=\"NORMAL\""), "<triangles> at byte 818 has no VERTEX input"},
        {replaced("<node id=\"node\" name=\"node\">", "<node id=\"node\" name=\"node\"><matrix>1 0 0 0 0 1 0 0 0 0 1 0 0 0 0</matrix>"),
         "<matrix> at byte 1130 holds 15 numbers, fewer than the 16 it takes"},
        {replaced("offset=\"0\"/>", "offset=\"0\"/><!-- indices -->"), "text or a comment at byte 904 is nothing the COLLADA reader reads inside <triangles>"},
        {no_list, "<triangles> at byte 818 declares a count of 12 but holds 0 <p> lists"},
        {replaced("<instance_visual_scene url=\"#scene\"/>", "<instance_visual_scene url=\"#scene\"/><instance_visual_scene url=\"#scene\"/>"),
         "holds 2 <instance_visual_scene>, not one"},
        {replaced("<instance_visual_scene url=\"#scene\"/>", ""), "holds 0 <instance_visual_scene>, not one"},
        {replaced("count=\"24\">", "count=\"24\"><t/>"), "the list <float_array> at byte 314 holds an element <t>"},
        {replaced("url=\"#cube-mesh\"", "url=\"#cube-positions\""), "<instance_geometry> at byte 1130 names the <source> at byte 275, which is no <geometry> of <library_geometries>"},
        {replaced("</COLLADA>", "<scene><instance_visual_scene url=\"#scene\"/></scene></COLLADA>"), "holds 2 <instance_visual_scene>, not one"},
        {replaced("<node id=\"node\"", "<node id=\"cube-mesh\""), "<node> at byte 1102 has the id `cube-mesh` of the <geometry> at byte 216"},
        {replaced("</COLLADA>", ""), "Start-end tags mismatch at byte "},
    };
    for (const Case& c : cases) {
        const std::string error = load_error_text(bytes_of(c.text), "meshes/arm.dae");
        EXPECT_EQ(error.rfind("\"meshes/arm.dae\": ", 0), 0u) << error;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
    std::string textured = test::dae_text(test::unit_cube(), "wood.png");
    // The new name is one byte over the limit of 1019; 14 is the length of the attribute it
    // replaces.
    textured.replace(textured.find("texture=\"samp\""), 14, "texture=\"" + std::string(1020, 's') + "\"");
    const std::string long_name = load_error_text(bytes_of(textured), "meshes/arm.dae");
    EXPECT_NE(long_name.find("the texture name of <texture> at byte 567 has 1020 bytes, more than the 1019 the COLLADA reader takes"),
              std::string::npos)
        << long_name;
    std::string own_sampler = test::dae_text(test::unit_cube(), "wood.png");
    // The sampler now names itself as its source. Requiring a surface parameter there rules out
    // such a loop.
    own_sampler.replace(own_sampler.find("<source>surf</source>"), 21, "<source>samp</source>");
    const std::string cycle = load_error_text(bytes_of(own_sampler), "meshes/arm.dae");
    EXPECT_NE(cycle.find("names `samp`, which is no surface parameter of its effect"), std::string::npos) << cycle;
    // A textured image without a file, even one holding its data, or any
    // textured image of a version 1.3 document makes the COLLADA reader give
    // up the file after it has made the materials; an empty file name stops
    // its process.
    const std::string textured_cube = test::dae_text(test::unit_cube(), "wood.png");
    const auto image_case = [&](std::string_view from, std::string_view to) {
        std::string text = textured_cube;
        return load_error_text(bytes_of(text.replace(text.find(from), from.size(), to)), "meshes/arm.dae");
    };
    for (const std::string_view image : {"", "<data>89504E47</data>"}) {
        const std::string error = image_case("<init_from>wood.png</init_from>", image);
        EXPECT_NE(error.find("<image> at byte 207 is used by a texture but names no file in an <init_from>"), std::string::npos) << error;
    }
    for (const std::string_view empty : {"<init_from> </init_from>", "<init_from>file://</init_from>", "<init_from><ref>wood.png</ref></init_from>"}) {
        const std::string error = image_case("<init_from>wood.png</init_from>", empty);
        EXPECT_NE(error.find("<init_from> at byte 234 names no image file"), std::string::npos) << error;
    }
    const std::string old_version = image_case("version=\"1.4.1\"", "version=\"1.3.1\"");
    EXPECT_NE(old_version.find("<image> at byte 207 is used by a texture, and the COLLADA reader takes no image of a version 1.3 document"),
              std::string::npos)
        << old_version;
    // Index 2 is the row with the count of 4000000000; a row put before it would make this read
    // another case. The expected message contains the file size, which is taken from that row's
    // own text.
    const std::string huge = load_error_text(bytes_of(cases[2].text), "meshes/arm.dae");
    EXPECT_NE(huge.find(fmt::format("declares a count of 4000000000, more than a file of {} bytes can hold", cases[2].text.size())),
              std::string::npos)
        << huge;
}

TEST(MeshReader, DaeAccessorReadingPastItsArrayIsRefusedNamingTheFileAndTheValues) {
    const std::string cube = test::dae_text(test::unit_cube());
    // The cube's accessor reads 8 × 3 = 24 values, exactly the size of its array, so raising the
    // stride or the offset by one already runs past the end.
    const std::string_view accessor = "count=\"8\" stride=\"3\"";
    ASSERT_NE(cube.find(accessor), std::string::npos);
    const auto with = [&](std::string_view attributes) {
        std::string text = cube;
        return text.replace(text.find(accessor), accessor.size(), attributes);
    };
    struct Case {
        std::string attributes;
        std::string message;  // empty: loads
    };
    // The number of values is offset + count × stride: 0 + 8 × 4 = 32 and 1 + 8 × 3 = 25, both
    // over 24. With the stride 18446744073709551615, which is 2^64 - 1, the product doesn't fit 64
    // bits, and the reported total stays at that maximum instead of wrapping. The last row spells
    // out the offset 0 and has to load.
    const Case cases[] = {
        {"count=\"8\" stride=\"100000\"", "reads 800000 values (offset 0 + count 8 × stride 100000), past the 24 of its array"},
        {"count=\"8\" stride=\"4\"", "reads 32 values (offset 0 + count 8 × stride 4), past the 24 of its array"},
        {"count=\"8\" stride=\"3\" offset=\"1\"", "reads 25 values (offset 1 + count 8 × stride 3), past the 24 of its array"},
        {"count=\"8\" stride=\"18446744073709551615\"", "reads 18446744073709551615 values (offset 0 + count 8 × stride 18446744073709551615)"},
        {"count=\"8\" stride=\"3\" offset=\"0\"", ""},
    };
    for (const Case& c : cases) {
        const std::string error = load_error_text(bytes_of(with(c.attributes)), "meshes/arm.dae");
        if (c.message.empty()) {
            EXPECT_EQ(error, "loaded") << c.attributes;
            continue;
        }
        EXPECT_EQ(error.rfind("\"meshes/arm.dae\": <accessor> at byte ", 0), 0u) << error;
        EXPECT_NE(error.find("of `#cube-positions-array` " + c.message), std::string::npos) << error;
    }
}

TEST(MeshReader, DaeMeshPartsDeeperThanTheMeshsChildrenAreRefused) {
    const std::string cube = test::dae_text(test::unit_cube());
    // The element from `open` to `close` put between `before` and `after`.
    const auto wrapped = [&](std::string_view open, std::string_view close, std::string_view before, std::string_view after) {
        std::string text = cube;
        const std::size_t begin = text.find(open);
        EXPECT_NE(begin, std::string::npos) << open;
        const std::size_t end = text.find(close, begin) + close.size();
        // The text behind goes in first, since an insertion at `begin` would shift `end`.
        return text.insert(end, after).insert(begin, before);
    };
    struct Case {
        std::string text;
        std::string message;
    };
    // Positions move by the length of the text put in front: `extra` with its brackets has 7
    // bytes, so the source goes from 275 to 282, and the nested COLLADA opening has 56, so the
    // triangles go from 818 to 874. The outer mesh at 260 lies before each insertion and stays. In
    // the third row not even a mesh of their own makes the nested triangles acceptable.
    const Case cases[] = {
        {wrapped("<source id=", "</source>", "<extra>", "</extra>"), "<source> at byte 282 lies inside <extra> below the <mesh> at byte 260"},
        {wrapped("<vertices", "</vertices>", "<extra>", "</extra>"), "<vertices> at byte 723 lies inside <extra> below the <mesh> at byte 260"},
        {wrapped("<triangles", "</triangles>", "<COLLADA><library_geometries><geometry id=\"inner\"><mesh>",
                 "</mesh></geometry></library_geometries></COLLADA>"),
         "<triangles> at byte 874 lies inside <mesh> below the <mesh> at byte 260"},
    };
    for (const Case& c : cases) {
        const std::string error = load_error_text(bytes_of(c.text), "meshes/arm.dae");
        EXPECT_EQ(error.rfind("\"meshes/arm.dae\": ", 0), 0u) << error;
        EXPECT_NE(error.find(c.message + ", which the COLLADA reader would take it into"), std::string::npos) << error;
    }
}

// The reader keeps the first element of a repeated id: the file is refused
// only when one of the two feeds a mesh, and loads with one warning per id
// when neither does.
TEST(MeshReader, ARepeatedDaeIdIsRefusedOnlyWhereAMeshDependsOnIt) {
    const test::TriangleSoup triangle{{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}};
    // Puts extra libraries in front of the geometry library and extra nodes behind the one with
    // the id `node`, so a case can repeat an id in either place.
    const auto file = [&](std::string_view libraries, std::string nodes) {
        std::string text = test::dae_text(triangle, std::nullopt, {1.0, "Z_UP", R"(<node id="node">$INSTANCE</node>)" + nodes});
        return text.insert(text.find("<library_geometries>"), libraries);
    };
    constexpr std::string_view kTwoCameras = R"(<library_cameras>
    <camera id="cam-camera"><optics><technique_common><perspective><yfov>40</yfov><znear>0.1</znear><zfar>100</zfar></perspective></technique_common></optics></camera>
    <camera id="cam-camera"><optics><technique_common><perspective><yfov>60</yfov><znear>0.1</znear><zfar>100</zfar></perspective></technique_common></optics></camera>
  </library_cameras>
  )";
    constexpr std::string_view kTwoLights = R"(<library_lights>
    <light id="lamp"><technique_common><point><color>1 1 1</color></point></technique_common></light>
    <light id="lamp"><technique_common><point><color>1 0 0</color></point></technique_common></light>
  </library_lights>
  )";
    const std::string eye = R"(<node id="eye"><instance_camera url="#cam-camera"/></node>)";
    std::string two_geometries = file("", "");
    const std::size_t geometry = two_geometries.find("<geometry ");
    const std::size_t geometry_end = two_geometries.find("</geometry>") + 11;
    // The duplicate goes right behind the original, so the first geometry keeps its position and
    // the message can name it at byte 216.
    two_geometries.insert(geometry_end, two_geometries.substr(geometry, geometry_end - geometry));
    // A row has either warned_ids, in the order of the expected warnings, or a refusal text. The
    // second row repeats three ids and expects three warnings. The id `eye` costs only a warning
    // on two camera nodes but is refused in the last row, where one of the two holds `$INSTANCE`
    // instead of a camera.
    const struct {
        const char* name;
        std::string text;
        std::vector<std::string> warned_ids;
        std::string refused;
    } cases[] = {
        {"two cameras", file(kTwoCameras, eye), {"cam-camera"}, ""},
        {"two lights and two camera nodes", file(std::string(kTwoCameras) + std::string(kTwoLights), eye + eye), {"cam-camera", "lamp", "eye"}, ""},
        {"two geometries", two_geometries, {}, "has the id `cube-mesh` of the <geometry> at byte 216"},
        {"a placing node and a camera node", file(kTwoCameras, R"(<node id="eye">$INSTANCE</node>)" + eye), {}, "has the id `eye` of the <node> at byte"},
    };
    for (const auto& c : cases) {
        const vorrik_log::testing::LogCapture log("common_compiler::mesh");
        if (!c.refused.empty()) {
            const std::string error = load_error_text(bytes_of(c.text), "meshes/upperarm.dae");
            EXPECT_NE(error.find(c.refused), std::string::npos) << c.name << ": " << error;
            continue;
        }
        const InFileMeshSet set = VorrikMeshLoader().read_buf(bytes_of(c.text), "meshes/upperarm.dae");
        ASSERT_EQ(set.meshes.size(), 1u) << c.name;
        ASSERT_TRUE(set.meshes[0].second.mesh.triangles.has_value()) << c.name;
        EXPECT_EQ(set.meshes[0].second.mesh.triangles->size(), 1u) << c.name;
        // Without an installed capture there are no messages to compare. The mesh checks above
        // have run by then, so only the log part is left out.
        if (!log.installed()) continue;
        const auto messages = log.messages();
        ASSERT_EQ(messages.size(), c.warned_ids.size()) << c.name;
        for (std::size_t i = 0; i < messages.size(); ++i) {
            EXPECT_NE(messages[i].find("meshes/upperarm.dae"), std::string::npos) << messages[i];
            EXPECT_NE(messages[i].find("`" + c.warned_ids[i] + "`"), std::string::npos) << messages[i];
        }
    }
}

TEST(MeshReader, DaeTexturePathsResolveFromTheMeshDirectory) {
    const auto root = std::filesystem::path(testing::TempDir()) / "dae_texture_test";
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root / "robot/meshes");
    std::filesystem::create_directories(root / "robot/textures");
    // The content is three letters and no image: loading records the file as the texture's source
    // and doesn't decode it.
    std::ofstream(root / "robot/textures/wood.png") << "png";
    const auto read = [&](const std::string& texture) {
        return VorrikMeshLoader().read_buf(bytes_of(test::dae_text(test::unit_cube(), texture)), root / "robot/meshes/arm.dae");
    };
    // Both spellings lead to one file. The source holds the joined path with its `..` steps
    // removed, while the texture's name keeps the reference as written.
    for (const std::string reference : {"../textures/wood.png", "../textures/../textures/wood.png"}) {
        const auto bundles = read(reference).into_render_meshes();
        ASSERT_TRUE(bundles[0].second.material.has_value());
        EXPECT_EQ(bundles[0].second.material->name, "wood");
        EXPECT_FLOAT_EQ(bundles[0].second.material->reflectance, 0.25f);
        ASSERT_TRUE(bundles[0].second.texture.has_value()) << reference;
        const visual::Texture& texture = *bundles[0].second.texture;
        EXPECT_EQ(std::get<visual::TextureSource::File>(texture.source.value).value, root / "robot/textures/wood.png");
        EXPECT_EQ(texture.name, reference);
        EXPECT_TRUE(texture.gen_mipmaps);
        EXPECT_FALSE(texture.compress);
    }
}

// A texture that is refused, missing or unreadable is dropped with one
// warning naming it; the mesh and its material colour still load.
TEST(MeshReader, ALostDaeTextureCostsOnlyTheTexture) {
    const auto root = std::filesystem::path(testing::TempDir()) / "dae_lost_texture_test";
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root / "robot/meshes");
    std::filesystem::create_directories(root / "robot/textures");
    // `named` is the part of the warning that identifies the texture. The first two references are
    // named by their resolved path, the second being a directory and not a readable file; the
    // absolute path and the http address are quoted as written.
    const struct {
        std::string reference, named;
    } cases[] = {
        {"../textures/missing.png", "textures/missing.png"},
        {"../textures", "robot/textures"},
        {"/etc/passwd", "/etc/passwd"},
        {"http://example.org/wood.png", "http://example.org/wood.png"},
    };
    for (const auto& c : cases) {
        const vorrik_log::testing::LogCapture log("common_compiler::mesh");
        const auto bundles = VorrikMeshLoader()
                                 .read_buf(bytes_of(test::dae_text(test::unit_cube(), c.reference)), root / "robot/meshes/arm.dae")
                                 .into_render_meshes();
        ASSERT_EQ(bundles.size(), 1u) << c.reference;
        ASSERT_TRUE(bundles[0].second.material.has_value());
        EXPECT_EQ(bundles[0].second.material->name, "wood");
        // The material loses its texture name together with the texture; a name left behind would
        // refer to a texture that the bundle doesn't have.
        EXPECT_FALSE(bundles[0].second.material->texture_name.has_value()) << c.reference;
        EXPECT_FALSE(bundles[0].second.texture.has_value()) << c.reference;
        ASSERT_TRUE(bundles[0].second.mesh.triangles.has_value());
        EXPECT_EQ(bundles[0].second.mesh.triangles->size(), test::unit_cube().triangles.size());
        if (!log.installed()) continue;
        const auto messages = log.messages();
        ASSERT_EQ(messages.size(), 1u) << c.reference;
        EXPECT_NE(messages[0].find(c.named), std::string::npos) << messages[0];
        EXPECT_NE(messages[0].find("arm.dae"), std::string::npos) << messages[0];
    }
}

TEST(MeshReader, RenderConversionNamesAMissingMaterial) {
    InFileMeshSet set = InFileMeshSet::from_raw_mesh(assets::MeshData{});
    set.file = "f.dae";
    // The key is set on the mesh but no such entry is added to set.materials, so the lookup fails
    // during the conversion. The message takes the file name from set.file.
    set.meshes[0].second.material = "steel";
    try {
        std::move(set).into_render_meshes();
        FAIL();
    } catch (const LoadError& e) {
        EXPECT_STREQ(e.what(), "Material `steel` not found in f.dae");
    }
}

}  // namespace
}  // namespace common_compiler
