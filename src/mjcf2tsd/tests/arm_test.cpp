#include "road_support.hpp"
#include "test_support/sensor_scene.hpp"

#include <rararerud/loader.hpp>

#include <cmath>
#include <numbers>

namespace {

using namespace mjcf2tsd::testing;
using rararerud_sensors::testing::reading;

const std::filesystem::path kArm = kFixtures / "arm.xml";

std::string arm_text() {
    const common_compiler::Bytes bytes = common_compiler::read_to_buf(kArm);
    return std::string(bytes.begin(), bytes.end());
}

TEST(MjcfArm, ItsMeshesTerrainCamerasLightsAndSensorsReachTheWorld) {
    const tsd::World world = rararerud::loader::TsdLoaderFromFile{kArm}.try_load();
    EXPECT_EQ(world.assets.meshes.size(), 2u);
    EXPECT_EQ(world.assets.hfields.size(), 1u);
    EXPECT_EQ(world.hierarchy.lights.size(), 1u);
    EXPECT_EQ(world.hierarchy.cameras.at(0).name, "overview");
    EXPECT_EQ(world.hierarchy.cameras.at(0).resolution_x, 320u);
    EXPECT_EQ(world.equality_constraint_set.welds.size(), 1u);
    EXPECT_EQ(world.sensors.joint.size(), 2u);
    EXPECT_EQ(world.sensors.frame.size(), 1u);
    EXPECT_EQ(world.sensors.touch.size(), 1u);
}

// Through the file road and the string road with the model's folder: the
// arm compiles, its motors move it, the gripper stays on the tip and every
// sensor reads a value of its size.
TEST(MjcfArm, LoadsFromAFileAndAStringAndSteps) {
    for (int road = 0; road < 2; ++road) {
        SCOPED_TRACE(road == 0 ? "file" : "string");
        rararerud_hl::testing::CompiledWorld w(road == 0 ? rararerud::loader::SceneLoaderFromFile{kArm}.try_load()
                                                         : rararerud::loader::load_mjcf_str(arm_text(), kArm));
        set_ctrls(w, {0.05F, -0.02F});
        w.step(500);
        for (const float v : w.dofs().pos) ASSERT_TRUE(std::isfinite(v));
        EXPECT_NEAR(w.dofs().pos[0], std::numbers::pi_v<float> / 2.0F, 0.02F);
        EXPECT_EQ(reading(w, "shoulder_pos").size(), 1u);
        EXPECT_EQ(reading(w, "elbow_vel").size(), 1u);
        EXPECT_EQ(reading(w, "elbow_touch").size(), 1u);
        const Eigen::Vector3f tip = rararerud_sensors::testing::vec3(reading(w, "tip_pos"));
        const Eigen::Vector3f gripper(w.dofs().pos[2], w.dofs().pos[3], w.dofs().pos[4]);
        // The shoulder ends on its limit; the soft weld holds the gripper
        // within millimetres of the tip.
        EXPECT_LT((gripper - tip).norm(), 0.005F);
    }
}

}  // namespace
