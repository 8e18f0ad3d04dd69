/*
 * Checks how MJCF key frames become flat position, velocity and control vectors. One test compiles
 * a whole model and looks at the order of the numbers; the other calls compile_keyframes directly
 * with a hand-made joint list to reach its length checks. Wrong position or velocity lengths
 * throw, while a wrong control length only warns and leaves the controls empty.
 */
#include "support.hpp"

#include <mjcf2tsd/keyframe.hpp>

#include <vorrik_log/testing/log_capture.hpp>

#include <gmock/gmock.h>

namespace {

using namespace mjcf2tsd::testing;
using ::testing::Contains;
using ::testing::HasSubstr;

// A free body, then a hinge, a ball and a hinge below it: 7 + 1 + 4 + 1
// positions, 6 + 1 + 3 + 1 velocities, one motor.
std::string with_keys(std::string_view keys) {
    return R"(<mujoco><worldbody><body><freejoint/><geom size="0.1"/>
      <body><joint name="h1"/><geom size="0.1"/><body><joint type="ball"/><geom size="0.1"/>
      <body><joint/><geom size="0.1"/></body></body></body></body></worldbody>
      <actuator><motor joint="h1"/></actuator><keyframe>)" + std::string(keys) + "</keyframe></mujoco>";
}

TEST(MjcfKeyframes, QuaternionsAreReorderedInDofOrder) {
    const auto keys = compile(with_keys(R"(<key name="k" time="1" qpos="1 2 3 10 11 12 13 4 20 21 22 23 5" qvel="0 0 0 0 0 0 1 2 3 4 5" ctrl="0.5"/><key/>)")).keyframes;
    ASSERT_EQ(keys.size(), 2u);
    // Each quaternion moves from w first to w last: 10 11 12 13 becomes 11 12 13 10, and 20 21 22
    // 23 becomes 21 22 23 20. The hinge values 4 and 5 keep their places.
    EXPECT_EQ(keys[0].dof_pos, (std::vector<float>{1, 2, 3, 11, 12, 13, 10, 4, 21, 22, 23, 20, 5}));
    EXPECT_EQ(keys[0].ctrl, (std::vector<float>{0.5F}));
    EXPECT_EQ(keys[0].time, 1.0F);
    // A key with no attributes stays empty and is not filled with a default pose.
    EXPECT_TRUE(keys[1].dof_pos.empty() && keys[1].dof_vel.empty() && keys[1].ctrl.empty());
}

// The reader refuses such keys in a plain model; the compile checks again
// because attached and replicated trees reach only it.
TEST(MjcfKeyframes, LengthsAreCheckedAgainstTheCompiledTree) {
    // A free joint and a hinge take 7 + 1 = 8 positions and 6 + 1 = 7 velocities; the last number
    // is the actuator count.
    const mjcf2tsd::KeyStatistic statistic{{mjcf2tsd::JointTypeCategory::Free, mjcf2tsd::JointTypeCategory::Hinge}, 1};
    const auto message = [&](mjcf::Key key) {
        try {
            mjcf2tsd::compile_keyframes({mjcf::Keyframe{{std::move(key)}}}, statistic);
        } catch (const common_compiler::LoadError& error) {
            return std::string(error.what());
        }
        // Reached when nothing was thrown: the empty text then fails the comparison.
        return std::string();
    };
    EXPECT_EQ(message({.name = "k", .qpos = "1 2", .info = "line 3"}),
              "keyframe:Some(\"k\") qpos:2 must have same length as num_dof_pos:8 \"line 3\"");
    EXPECT_EQ(message({.qvel = "1", .info = "i"}), "keyframe:None qvel:1 must have same length as num_dof_vel:7 \"i\"");
    for (const char* ctrl : {"", "1 2"}) {
        // A new capture for each pass keeps the first pass's warning from satisfying the second.
        vorrik_log::testing::LogCapture capture("mjcf2tsd::compile::keyframe");
        const auto keys = mjcf2tsd::compile_keyframes({mjcf::Keyframe{{mjcf::Key{.ctrl = ctrl}}}}, statistic);
        EXPECT_TRUE(keys.at(0).ctrl.empty()) << ctrl;
        EXPECT_THAT(capture.messages(), Contains(HasSubstr("must have same length as num_act:1"))) << ctrl;
    }
}

}  // namespace
