/*
 * Loads scenes from files, buffers and in-memory worlds, and compares the resulting model or the
 * exact error text. Most cases write small sources into a scratch directory, run a loader and pass
 * the thrown message through error_of. One test follows the whole path from a JSON scene, through
 * an included URDF robot, its STL mesh and a PNG height field, to a compiled model that is
 * stepped. The error tests fix the order of checks as well as the wording: inputs are often wrong
 * in two ways, and the message shows which check ran first.
 */
#include "support.hpp"

#include <rararerud/asset/loader.hpp>
#include <rararerud/compiler.hpp>
#include <rararerud/loader.hpp>
#include <rararerud/simulator.hpp>

#include <common_compiler/error.hpp>
#include <vorrik_utils/path.hpp>
#include <rararerud_core/data/kinematics.hpp>
#include <rararerud_hl/asset.hpp>
#include <rararerud_hl/data.hpp>
#include <rararerud_hl/model/file_info.hpp>
#include <rararerud_hl/model/visual.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace rararerud::loader {
namespace {

using testing::error_of;
using testing::ScratchDirectory;
namespace fs = std::filesystem;

// Two facets in one solid, which must come out as one mesh. The triangles lie in different planes,
// so the points span a volume although the surface is open.
constexpr std::string_view kStl = R"(solid s
facet normal 0 0 1
outer loop
vertex 0 0 0
vertex 0.1 0 0
vertex 0 0.1 0
endloop
endfacet
facet normal 0 0 -1
outer loop
vertex 0 0 0
vertex 0 0.1 0
vertex 0 0 0.1
endloop
endfacet
endsolid s
)";

// The mesh path is relative to the URDF's own directory: with the robot at robot/bot.urdf the file
// has to be at robot/meshes/part.stl. The arm uses a box, so the model has one mesh source for its
// two colliding links.
constexpr std::string_view kRobot = R"(<robot name="bot">
  <link name="base"><inertial><mass value="1"/><inertia ixx="0.01" iyy="0.01" izz="0.01" ixy="0" ixz="0" iyz="0"/></inertial>
    <collision><geometry><mesh filename="meshes/part.stl"/></geometry></collision></link>
  <link name="arm"><inertial><mass value="1"/><inertia ixx="0.01" iyy="0.01" izz="0.01" ixy="0" ixz="0" iyz="0"/></inertial>
    <collision><geometry><box size="0.1 0.1 0.1"/></geometry></collision></link>
  <joint name="j" type="revolute"><parent link="base"/><child link="arm"/><axis xyz="0 1 0"/>
    <limit lower="-1" upper="1" effort="1" velocity="1"/></joint></robot>)";

// Both paths here are relative to the scene file, unlike the mesh path inside the robot. The 3 by
// 3 grid has to agree with the PNG that the test writes.
constexpr std::string_view kScene = R"({"includes": [{"path": "robot/bot.urdf", "name": "bot", "position": [0, 0, 1]}],
  "tsd": {"assets": {"hfields": {"ground": {"ncol": 3, "nrow": 3, "size": [2, 2], "height_scale": 0.5,
                                           "source_type": {"Path": {"path": "terrain/ground.png"}}}}},
          "hierarchy": {"geoms": [{"name": "floor", "shape": "HField", "hfield": "ground"}]}}})";

// Case is not folded in general: `urdf` and `URDF` are accepted, but `Urdf`, `XML` and `USD` are
// not. Adding a spelling to the table means moving it out of the nullopt rows.
TEST(SceneLoaders, ExtensionTableIsExactAndCheckedBeforeReading) {
    const struct {
        std::string name;
        std::optional<SceneFormat> format;
    } cases[] = {
        {"xml", SceneFormat::Mjcf},  {"urdf", SceneFormat::Urdf},  {"URDF", SceneFormat::Urdf},
        {"usd", SceneFormat::Usd},   {"usda", SceneFormat::Usd},   {"usdc", SceneFormat::Usd},
        {"json", SceneFormat::Tsd},  {"tsdb", SceneFormat::TsdMsgpack}, {"XML", std::nullopt},
        {"Urdf", std::nullopt},      {"USD", std::nullopt},        {"tsd", std::nullopt},
        {"tsdx", std::nullopt},      {"msgpack", std::nullopt},    {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(format_of_extension(c.name), c.format) << c.name;
    // None of these files is written by the test, so getting the extension error instead of a read
    // error shows that the name is checked first. `Makefile` and `.json` both have an empty
    // extension, since std::filesystem treats a leading dot as part of the stem.
    for (const std::string name : {"missing.Urdf", "missing.tsd", "Makefile", ".json", "dir/scene.msgpack"}) {
        EXPECT_EQ(error_of([&] { TsdLoaderFromFile{name}.try_load(); }), "Invalid extension: " + name);
    }
    // The upper-case spelling is accepted, so this missing file gets past the name check and fails
    // on reading.
    EXPECT_THAT(error_of([] { SceneLoaderFromFile{"missing/robot.URDF"}.try_load(); }),
                ::testing::StartsWith("read_to_buf failed"));
}

TEST(SceneLoaders, BuffersNeedSourcePathsWhereTheirFormatDoes) {
    // These bytes are valid in none of the formats tried. An error about the path therefore means
    // that the path was checked before the bytes were parsed.
    const std::vector<std::uint8_t> junk{'{', 'x'};
    for (const auto& [format, kind] : {std::pair{SceneFormat::Tsd, "TSD"}, std::pair{SceneFormat::TsdMsgpack, "TSDB"},
                                       std::pair{SceneFormat::Usd, "USD"}}) {
        EXPECT_EQ(error_of([&] { TsdLoaderFromBuf{std::nullopt, junk, format}.try_load(); }),
                  fmt::format("Invalid path ``: loading {} from a buffer requires a source path", kind));
    }
    // The first path exists but is a directory, the second does not exist; the two failures have
    // different texts. The second is matched by a part of its text, as the rest comes from the
    // system.
    ScratchDirectory dir;
    EXPECT_EQ(error_of([&] { TsdLoaderFromBuf{dir.path(), junk, SceneFormat::Usd}.try_load(); }),
              fmt::format("Invalid path `{}`: filesystem-backed USD source is not a file", dir.path().string()));
    EXPECT_THAT(error_of([&] { TsdLoaderFromBuf{dir.path() / "none.usd", junk, SceneFormat::Usd}.try_load(); }),
                ::testing::HasSubstr("failed to access filesystem-backed USD source: "));
    // MJCF is accepted without a source path: the failure here is the XML parser's own, raised on
    // the junk bytes.
    EXPECT_EQ(error_of([&] { SceneLoaderFromBuf{std::nullopt, junk, SceneFormat::Mjcf}.try_load(); }), "No document element found\n at line: 1");
    tarquen_scene_descriptor::World world;
    // parent_path() of the root is the root itself and not empty, so testing the result for
    // emptiness would not catch this case.
    world.source_path = fs::path("/");
    EXPECT_EQ(error_of([&] { SceneLoaderFromTsd{std::move(world)}.try_load(); }), "Path has no parent: /");
}

TEST(SceneLoaders, TsdSceneWithUrdfRobotMeshAndPngHeightFieldLoadsCompilesAndSteps) {
    ScratchDirectory dir;
    dir.write("robot/meshes/part.stl", kStl);
    dir.write("robot/bot.urdf", kRobot);
    // Pixels are given from the top row down. The bottom row is all 255, which becomes 255 / 255 *
    // 0.5 = 0.5 with the scene's height_scale; the top row starts with 0. heights[0] is thus 0.5
    // if the rows are flipped on loading and 0 if they are not.
    dir.write("terrain/ground.png", testing::png_bytes(3, {0, 128, 255, 0, 0, 0, 255, 255, 255}));
    const fs::path scene = dir.write("scene.json", kScene);

    rararerud_core::model::Model model = SceneLoaderFromFile{scene}.try_load();
    const auto& meshes = model.components().get<rararerud_hl::asset::MeshModelSet>();
    // ASSERT is used for the size because a wrong count makes the checks that follow meaningless;
    // for the height field it also guards the access to element 0.
    ASSERT_EQ(meshes.meshes.sources.size(), 1u);
    EXPECT_EQ(meshes.meshes.meshes.size(), 1u) << "the STL file's one mesh";
    const auto& hfields = model.components().get<vorrik_utils::asset::AssetSet<rararerud_core::model::hfield::HField>>();
    ASSERT_EQ(hfields.size(), 1u);
    EXPECT_EQ(hfields.at(0)->heights[0], 0.5f) << "the bottom image row is row 0";
    // The model remembers the scene file that was loaded, not the robot file it includes.
    EXPECT_EQ(model.components().get<rararerud_hl::model::FileInfo>().source_path, scene);
    EXPECT_TRUE(model.components().contains<rararerud_hl::model::visual::Visuals>());

    auto state = rararerud_hl::data::make_data(model);
    // Fifty steps check that the compiled model can be simulated at all; the result is required to
    // be finite, not to match a given pose.
    for (int i = 0; i < 50; ++i) simulator::step(model, state);
    const auto& dofs = state.components.get_mut<rararerud_core::data::kinematics::DofKinematics>();
    for (float q : dofs.pos) EXPECT_TRUE(std::isfinite(q));
}

// Each file fails at a different stage: no base link, a mass of -2, mismatched tags, and a link
// without a name. The expected texts are complete, so a prefix that is missing or added twice
// fails the comparison.
TEST(SceneLoaders, LoadAndCompileErrorsNameTheFileBeforeTheirText) {
    ScratchDirectory dir;
    const auto shown = [](const fs::path& p) { return vorrik_utils::path::display(p); };
    const fs::path empty = dir.write("empty.urdf", R"(<robot name="r"/>)");
    const fs::path heavy = dir.write("heavy.urdf", R"(<robot name="r"><link name="base">
        <inertial><mass value="-2"/><inertia ixx="1" iyy="1" izz="1" ixy="0" ixz="0" iyz="0"/></inertial></link></robot>)");
    // The mismatched tag is on the second line of this text, which is where the expected `at line:
    // 2` comes from.
    const fs::path broken = dir.write("broken.xml", "<mujoco>\n<worldbody></body>\n</mujoco>");
    const fs::path bad_xml = dir.write("bad.urdf", "<robot name=\"r\"><link/></robot>");
    // The include is written as a relative path, but the error shows the absolute one. The
    // prefixes read from the outside in: the scene, then the robot, then the cause.
    const fs::path scene = dir.write(
        "scene.json", R"({"includes": [{"path": "empty.urdf", "name": "bot", "position": [0, 0, 0]}], "tsd": {"name": "s"}})");
    const struct {
        fs::path file;
        std::string text;
    } cases[] = {
        {empty, shown(empty) + ": Base link not found"},
        {heavy, shown(heavy) + ": Invalid inertia for Link at link index 0 (\"base\"): non-positive mass -2"},
        {broken, shown(broken) + ": Start-end tags mismatch\n at line: 2"},
        // A text that names its file already is left as it is.
        {bad_xml, "Failed to parse URDF `" + shown(bad_xml) + "`: <link> has no `name` attribute"},
        // An included file's error names it, behind the file that included it.
        {scene, shown(scene) + ": " + shown(fs::absolute(empty)) + ": Base link not found"},
    };
    for (const auto& c : cases) EXPECT_EQ(error_of([&] { SceneLoaderFromFile{c.file}.try_load(); }), c.text);
}

// The two formats name the mesh differently: the URDF has no mesh name, so its filename stands in
// the message, while the MJCF uses the asset's name `hull`.
TEST(SceneLoaders, AMissingMeshFileNamesTheGeometryAndLinkThatUseIt) {
    ScratchDirectory dir;
    const fs::path urdf = dir.write("bot.urdf", R"(<robot name="r"><link name="base">
        <inertial><mass value="1"/><inertia ixx="1" iyy="1" izz="1" ixy="0" ixz="0" iyz="0"/></inertial>
        <collision name="shell"><geometry><mesh filename="meshes/gone.stl"/></geometry></collision></link></robot>)");
    // The palm geom sits on the third line of this string, and the expected text says `at line:
    // 3`, so changing the line breaks changes the result. The floor geom uses no mesh and must not
    // be the one blamed.
    const fs::path mjcf = dir.write("bot.xml", R"(<mujoco><asset><mesh name="hull" file="gone.stl"/></asset>
        <worldbody><geom name="floor" type="plane" size="1 1 1"/>
        <body name="hand"><freejoint/><geom name="palm" type="mesh" mesh="hull"/></body></worldbody></mujoco>)");
    const struct {
        fs::path file;
        std::string failure;
        std::string user;
    } cases[] = {
        // A URDF file's mesh is read once the robot is compiled, ...
        {urdf, vorrik_utils::path::display(urdf) + ": Asset loading failed: ",
         "; mesh `meshes/gone.stl` is used by geometry `shell` of link `base`"},
        // ... an MJCF file's is looked for where its file is read.
        {mjcf, "Invalid path `", "; mesh `hull` is used by geom `palm` at line: 3 in: " + mjcf.string()},
    };
    // The start, the missing file's name and the end are checked separately, which leaves the
    // wording in between free, such as the system's reason for the failure.
    for (const auto& c : cases) {
        const std::string text = error_of([&] { SceneLoaderFromFile{c.file}.try_load(); });
        EXPECT_THAT(text, ::testing::StartsWith(c.failure));
        EXPECT_THAT(text, ::testing::HasSubstr("gone.stl"));
        EXPECT_THAT(text, ::testing::EndsWith(c.user));
    }
}

// This world has two faults: the splat's asset is undefined and the mesh file is missing.
// Reporting the splat shows that references are checked before files are read. The splat is given
// no name, hence `<unnamed>` in the message.
TEST(CompileTsd, SplatWithUnknownCloudFailsBeforeAssetsAreRead) {
    tarquen_scene_descriptor::World world;
    world.hierarchy.gaussian_splats.push_back({.asset = "cloud"});
    world.assets.meshes["m"].source.value = tarquen_scene_descriptor::assets::MeshSource::Path{"missing.stl", {}};
    EXPECT_EQ(error_of([&] { compiler::compile_tsd(std::move(world), rararerud::asset::Loader{}); }),
              "Gaussian splat '<unnamed>' references unknown asset 'cloud'.");
}

TEST(CompileTsd, LoaderFailuresKeepTheirText) {
    tarquen_scene_descriptor::World world;
    // The same missing mesh as above, now without a faulty splat, so compilation gets as far as
    // loading the assets.
    world.assets.meshes["m"].source.value = tarquen_scene_descriptor::assets::MeshSource::Path{"missing.stl", {}};
    EXPECT_THAT(error_of([&] { compiler::compile_tsd(std::move(world), rararerud::asset::Loader{}); }),
                ::testing::StartsWith("Asset loading failed: read_to_buf failed"));
}

}  // namespace
}  // namespace rararerud::loader
