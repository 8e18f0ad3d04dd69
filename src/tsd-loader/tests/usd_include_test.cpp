/*
 * Loads USD files through the includes of a JSON scene. Because USD is opened from disk while the
 * including scene comes from the memory source, the fixture keeps a temporary directory and
 * mirrors its files in both under the same paths. The tests check a doubled arm, the error texts,
 * including cases where disk and memory disagree on purpose, and the logging of composition
 * problems that do not stop a load.
 */
#include "support.hpp"

#include <vorrik_log/testing/log_capture.hpp>

#include <fstream>
#include <unistd.h>

namespace {

using namespace tsd_loader::testing;

// Two rigid bodies side by side in the stage, linked only by the hinge's `body0` and `body1`.
constexpr std::string_view kArm = R"(#usda 1.0
(
    upAxis = "Z"
)
def Xform "arm" {
    def Xform "base" (
        prepend apiSchemas = ["PhysicsRigidBodyAPI", "PhysicsMassAPI"]
    ) {
        float physics:mass = 2
    }
    def Xform "tip" (
        prepend apiSchemas = ["PhysicsRigidBodyAPI", "PhysicsMassAPI"]
    ) {
        float physics:mass = 1
        double3 xformOp:translate = (0, 0, 1)
        uniform token[] xformOpOrder = ["xformOp:translate"]
    }
    def PhysicsRevoluteJoint "hinge" {
        rel physics:body0 = </arm/base>
        rel physics:body1 = </arm/tip>
    }
}
)";

/// A directory on disk whose files the memory source serves too: the USD
/// road reads the disk, the rest reads the source.
class UsdInclude : public ::testing::Test {
protected:
    // The process id and the test's name make the directory unique, so tests running in parallel
    // do not remove each other's files.
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               fmt::format("tsd-usd-{}-{}", ::getpid(), ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    // Runs after a failed assertion too, so the directory does not outlive the test.
    void TearDown() override { fs::remove_all(dir_); }
    fs::path add(const std::string& name, std::string_view text) {
        // The stream is a temporary, so the text is flushed and the file closed by the end of this
        // statement, before a load can open it.
        std::ofstream(dir_ / name) << text;
        files_.add(dir_ / name, std::string(text));
        return dir_ / name;
    }
    // Overwrites t.json on each call and expects the load to fail.
    std::string scene(const std::string& includes) {
        const auto top = add("t.json", R"({"includes": [)" + includes + R"(], "tsd": {}})");
        return load_error(files_, top);
    }
    fs::path dir_;
    common_compiler::MemoryFiles files_;
};

TEST_F(UsdInclude, TheArmIncludedTwiceUnderTwoNames) {
    add("arm.usda", kArm);
    const auto top = add("scene.json", R"({"includes": [{"path": "arm.usda", "name": "left"},
        {"path": "arm.usda", "name": "right", "position": [1, 0, 0]}], "tsd": {}})");
    const tsd::World world = load_scene(files_, top);
    ASSERT_EQ(world.hierarchy.bodies.size(), 2u);
    // One actuator for each copy's hinge, though the stage authors no drive.
    ASSERT_EQ(world.actuators.size(), 2u);
    EXPECT_NE(world.actuators[0].name, world.actuators[1].name);
    // The joint turns the siblings into a tree: `tip` becomes a child of `base` and holds the
    // hinge.
    EXPECT_EQ(world.hierarchy.bodies[0].link.children.at(0).joints.at(0).type_, tsd::multibody::JointType::Revolute);
}

TEST_F(UsdInclude, FailuresCarryTheirReasons) {
    fs::create_directory(dir_ / "dir.usda");
    // Registered in memory although the disk has a directory there, so that the first read
    // succeeds and the failure comes from the USD step. The next entry does the same with nothing
    // on disk at all.
    files_.add(dir_ / "dir.usda", "");
    files_.add(dir_ / "gone.usda", "#usda 1.0");
    add("broken.usda", R"(#usda 1.0
def Xform "a" (prepend apiSchemas = ["PhysicsRigidBodyAPI"]) {}
def PhysicsRevoluteJoint "j" { rel physics:body0 = </nowhere> }
)");
    // Present in both places, which leaves the extension as the reason for the refusal.
    add("arm.usdz", "");
    const std::string at = dir_.string();
    EXPECT_EQ(scene(R"({"path": "dir.usda"})"), fmt::format("Invalid path `{}/dir.usda`: filesystem-backed USD source is not a file", at));
    EXPECT_EQ(scene(R"({"path": "gone.usda"})"),
              fmt::format("Invalid path `{}/gone.usda`: failed to access filesystem-backed USD source: No such file or directory", at));
    EXPECT_EQ(scene(R"({"path": "broken.usda"})"),
              fmt::format("failed to compile USD `{0}/broken.usda`: {0}/broken.usda: joint /j target /nowhere is not a collected rigid body", at));
    EXPECT_EQ(scene(R"({"path": "arm.usdz"})"), fmt::format("Invalid extension: {}/arm.usdz", at));
}

TEST_F(UsdInclude, CompositionDiagnosticsAreLogged) {
    const vorrik_log::testing::LogCapture capture("usd2tsd");
    // Required here, since without a capture the test would have nothing to check.
    ASSERT_TRUE(capture.installed());
    // Puts a sublayer that does not exist into the layer's metadata, just before `upAxis`.
    // Composition reports it, but the arm itself stays intact and the load must still succeed.
    const auto arm = add("arm.usda", std::string(kArm).insert(kArm.find("upAxis"), "subLayers = [@missing.usda@]\n    "));
    const auto top = add("scene.json", R"({"includes": [{"path": "arm.usda"}], "tsd": {}})");
    load_scene(files_, top);
    const auto messages = capture.messages();
    // Stops the test before `messages[0]` would read from an empty list.
    ASSERT_FALSE(messages.empty());
    // Only the start is compared, up to the first list item, because the diagnostic's own wording
    // comes from elsewhere.
    EXPECT_TRUE(messages[0].starts_with(fmt::format("USD composition diagnostics reported for `{}`: total=1\n  - ", arm.string())))
        << messages[0];
}

}  // namespace
