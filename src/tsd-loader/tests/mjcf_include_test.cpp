/*
 * Loads MJCF files through the includes of a JSON scene, and JSON files through MJCF's own
 * `include` element. The first test checks that two copies of one arm get separate names and
 * poses; the second checks that a cycle is found when it crosses from one format to the other,
 * while plain repetition is allowed.
 */
#include "support.hpp"

namespace {

using namespace tsd_loader::testing;

// One hinged capsule with a motor.
constexpr std::string_view kArm = R"(<mujoco model="arm">
  <worldbody>
    <body name="upper" pos="0 0 1">
      <joint name="shoulder" type="hinge" axis="0 1 0"/>
      <geom name="bone" type="capsule" fromto="0 0 0 0 0 -0.5" size="0.05" mass="1"/>
    </body>
  </worldbody>
  <actuator><motor name="m" joint="shoulder"/></actuator>
</mujoco>)";

TEST(MjcfInclude, AnArmIncludedTwiceUnderTwoNames) {
    common_compiler::MemoryFiles files;
    files.add("/s/arm/arm.xml", kArm);
    files.add("/s/scene.json", R"({"includes": [
        {"path": "arm/arm.xml", "name": "left", "position": [1, 0, 0]},
        {"path": "arm/arm.xml", "name": "right", "position": [0, 2, 0]}],
      "tsd": {"name": "top"}})");
    const tsd::World world = load_scene(files, "/s/scene.json");
    ASSERT_EQ(world.hierarchy.bodies.size(), 2u);
    const auto& left = world.hierarchy.bodies[0].link;
    const auto& right = world.hierarchy.bodies[1].link;
    EXPECT_EQ(left.name, "upper//left");
    EXPECT_EQ(right.joints.at(0).name, "shoulder//right");
    // The body's own height of 1 is kept and the include's offset is added: (0, 0, 1) + (1, 0, 0)
    // = (1, 0, 1).
    EXPECT_TRUE(left.local_translation.isApprox(Eigen::Vector3f(1, 0, 1)));
    EXPECT_TRUE(right.local_translation.isApprox(Eigen::Vector3f(0, 2, 1)));
    ASSERT_EQ(world.actuators.size(), 2u);
    EXPECT_EQ(world.actuators[1].name, "m//right");
    EXPECT_EQ(world.name, "top");
}

TEST(MjcfInclude, CyclesThroughBothFormatsAreRefusedNamingTheChain) {
    common_compiler::MemoryFiles files;
    files.add("/s/t.json", R"({"includes": [{"path": "m.xml"}], "tsd": {}})");
    files.add("/s/m.xml", R"(<mujoco><include file="t.json"/></mujoco>)");
    // The chain has to be carried into the MJCF reader and back out; if each format tracked only
    // its own files, this loop would go unnoticed.
    EXPECT_EQ(load_error(files, "/s/t.json"), "Cycle include detected:\n/s/t.json\n -> /s/m.xml\n -> /s/t.json");

    files.add("/s/a.json", R"({"includes": [{"path": "sub/b.json"}], "tsd": {}})");
    files.add("/s/sub/b.json", R"({"includes": [{"path": "deep.xml"}], "tsd": {}})");
    files.add("/s/sub/deep.xml", R"(<mujoco><include file="inner.xml"/></mujoco>)");
    // `../a.json` counts from /s/sub and must normalise to /s/a.json to match the top entry of the
    // chain.
    files.add("/s/sub/inner.xml", R"(<mujoco><include file="../a.json"/></mujoco>)");
    EXPECT_EQ(load_error(files, "/s/a.json"),
              "Cycle include detected:\n/s/a.json\n -> /s/sub/b.json\n -> /s/sub/deep.xml\n -> /s/sub/inner.xml\n -> /s/a.json");

    // The same MJCF file twice side by side is no cycle.
    files.add("/s/inner_ok.xml", R"(<mujoco><worldbody><body name="b"><freejoint/><geom type="sphere" size="0.1"/></body></worldbody></mujoco>)");
    files.add("/s/twice.json", R"({"includes": [{"path": "inner_ok.xml", "name": "x"}, {"path": "inner_ok.xml", "name": "y"}], "tsd": {}})");
    // A cycle is a file met again among its own ancestors, not one merely loaded before. The names
    // `x` and `y` keep the two bodies from clashing.
    EXPECT_EQ(load_scene(files, "/s/twice.json").hierarchy.bodies.size(), 2u);
}

}  // namespace
