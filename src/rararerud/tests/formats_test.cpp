/*
 * Loads small scenes through the file and buffer loaders and checks what comes out. The same
 * falling ball is written as MJCF and as USD, and each compiled model is stepped for one second
 * and compared with ½·g·t². Failure tests run a load inside `error_of` and compare the whole text.
 * The last test builds a tsd scene from two copies of an MJCF arm, steps it, then closes an
 * include loop between the two formats. Files live in a `ScratchDirectory` made by each test.
 */
#include "support.hpp"

#include <rararerud/loader.hpp>
#include <rararerud/simulator.hpp>

#include <common_compiler/error.hpp>
#include <rararerud_core/data/kinematics.hpp>
#include <rararerud_hl/data.hpp>
#include <rararerud_hl/model/file_info.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

namespace rararerud::loader {
namespace {

using rararerud_core::data::kinematics::DofKinematics;
using testing::error_of;
using testing::ScratchDirectory;
namespace fs = std::filesystem;

// From rest the fall in one second is 0.5 · 9.81 = 4.905 m. The checks allow 0.5 %, about 0.025 m.
// Updating velocity before position at 2 ms would give 9.81 · 0.002² · 500 · 501 / 2 ≈ 4.915 m,
// which fits in that band.
constexpr double kG = 9.81;

// The span borrows the characters, so the text must outlive the loader. The callers pass constants
// backed by string literals, which last for the whole program.
std::span<const std::uint8_t> bytes_of(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// A free ball 2 m up, falling at 9.81 along -Z, stepped at 500 Hz.
constexpr std::string_view kUsdBall = R"(#usda 1.0
(
    upAxis = "Z"
)
def PhysicsScene "scene" (
    prepend apiSchemas = ["PhysxSceneAPI"]
) {
    float physics:gravityMagnitude = 9.81
    uint physxScene:timeStepsPerSecond = 500
}
def Xform "ball" (
    prepend apiSchemas = ["PhysicsRigidBodyAPI", "PhysicsMassAPI"]
) {
    float physics:mass = 1
    float3 physics:diagonalInertia = (0.02, 0.02, 0.02)
    double3 xformOp:translate = (0, 0, 2)
    uniform token[] xformOpOrder = ["xformOp:translate"]
}
)";

// The same fall written as MJCF.
constexpr std::string_view kMjcfBall = R"(<mujoco model="ball">
  <option timestep="0.002"/>
  <worldbody><body name="ball" pos="0 0 2"><freejoint/><geom type="sphere" size="0.1" mass="1"/></body></worldbody>
</mujoco>)";

/// How far the model's only free body falls in one second.
double fall_in_one_second(const rararerud_core::model::Model& model) {
    // 500 steps make one second only at a 2 ms step, so a scene passed here must set that itself:
    // the MJCF ball by its timestep, the USD ball by 500 steps per second.
    auto state = rararerud_hl::data::make_data(model);
    // Copied as a number because stepping changes the state in place. Index 2 is the free body's
    // height, so start minus end is positive for a fall.
    const float start = state.components.get_mut<DofKinematics>().pos[2];
    for (int i = 0; i < 500; ++i) simulator::step(model, state);
    return start - state.components.get_mut<DofKinematics>().pos[2];
}

TEST(SceneFormats, MjcfAndUsdFilesLoadCompileAndFallAtGravity) {
    ScratchDirectory dir;
    // The USD text is written under both suffixes, so this also requires a `.usd` file to load
    // when it holds the text form.
    for (const fs::path& path : {dir.write("ball.xml", kMjcfBall), dir.write("ball.usda", kUsdBall), dir.write("ball.usd", kUsdBall)}) {
        const auto model = SceneLoaderFromFile{path}.try_load();
        EXPECT_EQ(model.components().get<rararerud_hl::model::FileInfo>().source_path, path);
        EXPECT_NEAR(fall_in_one_second(model), 0.5 * kG, 0.005 * 0.5 * kG) << path;
    }
}

TEST(SceneFormats, BuffersTakeTheMjcfAndUsdRoads) {
    ScratchDirectory dir;
    const fs::path usda = dir.write("ball.usda", kUsdBall);
    const std::vector<std::uint8_t> junk{'{', 'x'};
    // The Tsd loaders stop at the scene description, whose bodies can be counted. The Scene
    // loaders go on to a compiled model, which is what `fall_in_one_second` needs.
    const auto from_usd = TsdLoaderFromBuf{usda, junk, SceneFormat::Usd}.try_load();
    EXPECT_EQ(from_usd.source_path, usda) << "the stage is read from its path, not the buffer";
    EXPECT_EQ(from_usd.hierarchy.bodies.size(), 1u);

    const auto unnamed = TsdLoaderFromBuf{std::nullopt, bytes_of(kMjcfBall), SceneFormat::Mjcf}.try_load();
    EXPECT_EQ(unnamed.source_path, std::nullopt);
    EXPECT_NEAR(fall_in_one_second(load_mjcf_str(kMjcfBall)), 0.5 * kG, 0.005 * 0.5 * kG);
    // `any.xml` is never written to the directory, so this load can succeed only from the bytes.
    // Here the path serves as a name, the reverse of the USD case above.
    EXPECT_NEAR(fall_in_one_second(SceneLoaderFromBuf{dir.path() / "any.xml", bytes_of(kMjcfBall), SceneFormat::Mjcf}.try_load()),
                0.5 * kG, 0.005 * 0.5 * kG);
}

TEST(SceneFormats, FailuresOfTheNewRoadsKeepTheirTexts) {
    ScratchDirectory dir;
    // The second line has 15 characters, the last being the open brace, so the expected position
    // 2:16 is just past its end.
    const fs::path broken_usd = dir.write("broken.usda", "#usda 1.0\ndef Xform \"a\" {");
    const fs::path broken_xml = dir.write("broken.xml", "<mujoco><worldbody>");
    // `part.xml` is never created. Loaded from a file, the include resolves against that file's
    // directory and fails on opening; loaded from a string, there is no directory and it fails
    // earlier with another text.
    const fs::path included = dir.write("inc.xml", R"(<mujoco><include file="part.xml"/></mujoco>)");
    const struct {
        std::string text;
        // Kept as a closure so that the load runs inside `error_of` in the loop below, not while
        // the table is being built.
        std::function<void()> load;
    } cases[] = {
        {"failed to compile USD `" + broken_usd.string() + "`: " + broken_usd.string() + ":2:16: unexpected end of file, expected `}`",
         [&] { SceneLoaderFromFile{broken_usd}.try_load(); }},
        {broken_xml.string() + ": Start-end tags mismatch\n at line: 1", [&] { SceneLoaderFromFile{broken_xml}.try_load(); }},
        {"Invalid path `part.xml`: relative include cannot be resolved without a source file path", [&] { load_mjcf_str(R"(<mujoco><include file="part.xml"/></mujoco>)"); }},
        {included.string() + ": I/O error: read_to_buf failed: " + (dir.path() / "part.xml").string() +
             ": No such file or directory (os error 2)",
         [&] { SceneLoaderFromFile{included}.try_load(); }},
        {"Invalid extension: " + (dir.path() / "ball.USD").string(), [&] { SceneLoaderFromFile{dir.path() / "ball.USD"}.try_load(); }},
        {"Invalid extension: " + (dir.path() / "ball.XML").string(), [&] { SceneLoaderFromFile{dir.path() / "ball.XML"}.try_load(); }},
    };
    // The two upper-case names have no file behind them, yet the extension is what gets reported:
    // the suffix is judged, case included, before the file is opened.
    for (const auto& c : cases) EXPECT_EQ(error_of(c.load), c.text);
}

// Two copies of an MJCF arm in a tsd scene, compiled and stepped from the
// scene's path.
TEST(SceneFormats, TsdSceneIncludingAnMjcfModelCompilesAndSteps) {
    ScratchDirectory dir;
    // The arm points along +X and turns about +Y, so gravity drives its angle positive. A thin rod
    // would start at 1.5 · 9.81 / 0.5 ≈ 29 rad/s² and turn roughly 0.6 rad in the 0.2 s simulated,
    // well over the 0.05 asked.
    dir.write("models/arm.xml", R"(<mujoco model="arm">
  <option timestep="0.002"/>
  <worldbody><body name="upper" pos="0 0 1">
    <joint name="shoulder" type="hinge" axis="0 1 0"/>
    <geom type="capsule" fromto="0 0 0 0.5 0 0" size="0.05" mass="1"/>
  </body></worldbody>
  <actuator><motor name="m" joint="shoulder"/></actuator>
</mujoco>)");
    // Include paths are relative to the scene file. The copies need no link between them: shifting
    // one along Y leaves its gravity torque unchanged, so their angles are compared for exact
    // equality.
    const fs::path scene = dir.write("scene.json", R"({"includes": [
        {"path": "models/arm.xml", "name": "left", "use_simulate_option": true},
        {"path": "models/arm.xml", "name": "right", "position": [0, 2, 0]}], "tsd": {}})");
    const auto model = SceneLoaderFromFile{scene}.try_load();
    auto state = rararerud_hl::data::make_data(model);
    for (int i = 0; i < 100; ++i) simulator::step(model, state);
    const auto& pos = state.components.get_mut<DofKinematics>().pos;
    ASSERT_EQ(pos.size(), 2u);
    EXPECT_GT(pos[0], 0.05f) << "the horizontal arm swings down under gravity";
    EXPECT_EQ(pos[0], pos[1]) << "both copies swing alike";

    // Each file's include resolves from its own directory, so `../loop.json` inside `models/`
    // leads back to the scene. The expected chain ends with the file it began with.
    dir.write("models/loop.xml", R"(<mujoco><include file="../loop.json"/></mujoco>)");
    const fs::path loop = dir.write("loop.json", R"({"includes": [{"path": "models/loop.xml"}], "tsd": {}})");
    EXPECT_EQ(error_of([&] { SceneLoaderFromFile{loop}.try_load(); }),
              fmt::format("Cycle include detected:\n{}\n -> {}\n -> {}", loop.string(), (dir.path() / "models/loop.xml").string(),
                          loop.string()));
}

}  // namespace
}  // namespace rararerud::loader
