#include "support/load.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mjcf {
namespace {

using testing::located;
using testing::outcome;

// Names are unique per kind, not across kinds: a geom may share the body's name "arm", and a
// numeric may share one with a text. The scope spans repeated sections, so two worldbody, custom
// or keyframe sections still collide, and so do instances under different plugins. Bodies repeated
// inside a replicate are accepted. A mesh without a name takes its file's stem, so a/wheel.obj and
// b/wheel.stl both become "wheel".
TEST(ModelValidation, ExamplesOfEveryScope) {
    struct Row {
        std::string document;
        std::string expected;
    };
    const std::string line2 = "at line: 2 in: /m/robot.xml";
    // Expected key lengths are sums over the joints: a hinge adds 1 to qpos and 1 to qvel, a free
    // joint 7 and 6, a ball 4 and 3. Hinge plus free thus needs 8 and 7, so a qpos of 7 values
    // fails. Arrays a key leaves out are not checked, as the empty key beside one motor shows. An
    // unnamed key leaves its name blank in the message, hence the two spaces after "Keyframe".
    const std::vector<Row> rows = {
        {"<mujoco/>", "ok"},
        {"<mujoco><worldbody><body name='arm'/></worldbody>\n<worldbody><body name='arm'/></worldbody></mujoco>",
         "Duplicate body name found: `arm`, LOC and " + line2},
        {"<mujoco><worldbody><body name='arm'><geom name='arm' size='1'/></body></worldbody></mujoco>", "ok"},
        {"<mujoco><worldbody><body><joint name='j'/></body>\n<body><freejoint name='j'/></body></worldbody></mujoco>",
         "Duplicate joint name found: `j`, " + line2 + " and LOC"},
        {"<mujoco><worldbody><replicate count='2'><body name='b'/><body name='b'/></replicate></worldbody></mujoco>",
         "ok"},
        {"<mujoco><asset><mesh file='a/wheel.obj'/>\n<mesh file='b/wheel.stl'/></asset></mujoco>",
         "Duplicate mesh name found: `wheel`, LOC and " + line2},
        {"<mujoco><asset><texture name='sky' type='skybox' builtin='gradient' width='8'/>"
         "<texture name='sky' type='skybox' builtin='flat' width='8'/></asset></mujoco>",
         "Duplicate texture name found: `sky`, LOC and LOC"},
        {"<mujoco><asset><material/></asset></mujoco>", "Material must have a name: LOC"},
        {"<mujoco><asset><hfield name='h' nrow='1' ncol='1' elevation='0' size='1 1 1 1'/><hfield name='h' nrow='1' ncol='1' elevation='0' "
         "size='1 1 1 1'/></asset></mujoco>",
         "Duplicate hfield name found: `h`, LOC and LOC"},
        {"<mujoco><asset><model name='m' file='a.xml'/><model name='m' file='b.xml'/></asset></mujoco>",
         "Duplicate model name found: `m`, LOC and LOC"},
        {"<mujoco><worldbody><body><joint type='hinge'/></body><body><freejoint/></body></worldbody>"
         "<keyframe><key qpos='0 0 0 0 0 0 0 0' qvel='0 0 0 0 0 0 0'/></keyframe></mujoco>",
         "ok"},
        {"<mujoco><worldbody><body><joint type='hinge'/></body><body><freejoint/></body></worldbody>"
         "<keyframe><key qpos='0 0 0 0 0 0 0'/></keyframe></mujoco>",
         "Keyframe  qpos length 7 does not match model nqpos 8"},
        {"<mujoco><worldbody><body><joint type='ball'/></body></worldbody>"
         "<keyframe><key name='k' qvel='0 0'/></keyframe></mujoco>",
         "Keyframe k qvel length 2 does not match model nqvel 3"},
        {"<mujoco><keyframe><key ctrl='1'/></keyframe></mujoco>",
         "Keyframe  ctrl length 1 does not match model actuators 0"},
        {"<mujoco><actuator><motor joint='j'/></actuator><keyframe><key ctrl='1'/><key/></keyframe></mujoco>", "ok"},
        {"<mujoco><keyframe><key name='k'/></keyframe><keyframe><key name='k'/></keyframe></mujoco>",
         "Duplicate keyframe key name found: `k`, LOC and LOC"},
        {"<mujoco><worldbody><gsplat asset='cloud'/></worldbody></mujoco>",
         "gsplat '<unnamed>' references unknown asset 'cloud' LOC"},
        {"<mujoco><worldbody><replicate count='2'><gsplat name='g' asset='cloud'/></replicate></worldbody></mujoco>",
         "gsplat 'g' references unknown asset 'cloud' LOC"},
        {"<mujoco><custom><numeric name='n'/><text name='n' data='d'/></custom></mujoco>", "ok"},
        {"<mujoco><custom><numeric name='n'/></custom><custom><numeric name='n'/></custom></mujoco>",
         "Duplicate custom numeric name found: `n`, LOC and LOC"},
        {"<mujoco><custom><text name='t' data='a'/><text name='t' data='b'/></custom></mujoco>",
         "Duplicate custom text name found: `t`, LOC and LOC"},
        {"<mujoco><extension><plugin plugin='p'><instance name='i'/></plugin><plugin plugin='q'><instance name='i'/>"
         "</plugin></extension></mujoco>",
         "Duplicate plugin instance name found: `i`, LOC and LOC"},
    };
    // Only ParseError becomes text in outcome; any other exception ends the test before the
    // remaining rows run. Expected texts without "LOC" pass through unchanged.
    for (const Row& row : rows) EXPECT_EQ(outcome(row.document), located(row.expected)) << row.document;
}

// The order of checks does not follow the order of sections: a mesh with neither name nor file
// fails first although its asset section comes after the duplicate bodies. Chained together, the
// rows place the connect check before the sensor site check, that before the ctrl length, and that
// before duplicate body names. Duplicate sensor names are reported ahead of duplicate mesh names.
// Moving a check changes which message a doubly broken document gives.
TEST(ModelValidation, StepsInOrder) {
    // Each document breaks two steps; the earlier step's message wins.
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"<mujoco><worldbody><body name='b'/><body name='b'/></worldbody><asset><mesh/></asset></mujoco>",
         "name or file should be set LOC"},
        {"<mujoco><worldbody><body name='b'/><body name='b'/></worldbody>"
         "<actuator><adhesion/></actuator></mujoco>",
         "Adhesion Actuator None should have target body name LOC"},
        {"<mujoco><sensor><touch site=''/></sensor><equality><connect/></equality></mujoco>",
         "either site1/site2 or body1/anchor must be defined. LOC"},
        {"<mujoco><keyframe><key ctrl='1'/></keyframe><sensor><touch site=''/></sensor></mujoco>",
         "site should not be empty LOC"},
        {"<mujoco><worldbody><body name='b'/><body name='b'/></worldbody><keyframe><key ctrl='1'/></keyframe>"
         "</mujoco>",
         "Keyframe  ctrl length 1 does not match model actuators 0"},
        {"<mujoco><asset><mesh name='m' file='x.obj'/><mesh name='m' file='y.obj'/></asset>"
         "<sensor><touch name='t' site='s'/><touch name='t' site='s'/></sensor></mujoco>",
         "Duplicate sensor name found: `t`, LOC and LOC"},
    };
    for (const auto& [document, expected] : rows) EXPECT_EQ(outcome(document), located(expected)) << document;
}

// With an attach present, four qpos values pass beside a single local joint. A replicate does not
// lift the qpos check, since its joints are multiplied by the count: one joint times 2 needs 2
// values, so 1 value fails. It does lift the ctrl check, so two ctrl values pass with no actuator
// in the document, where a plain document would be refused.
TEST(ModelValidation, AttachedAndReplicatedContentLeavesLengthsToTheCompile) {
    // The attached arm brings coordinates and actuators the parse cannot
    // count; replicated actuators are counted once.
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"<mujoco><asset><model name='arm' file='arm.xml'/></asset><worldbody><body><joint/>"
         "<attach model='arm' prefix='a_'/></body></worldbody>"
         "<keyframe><key qpos='0 0 0 0' qvel='0 0 0 0' ctrl='0 0'/></keyframe></mujoco>",
         "ok"},
        {"<mujoco><worldbody><replicate count='2'><body><joint/></body></replicate></worldbody>"
         "<keyframe><key qpos='0 0' ctrl='0 0'/></keyframe></mujoco>",
         "ok"},
        {"<mujoco><worldbody><replicate count='2'><body><joint/></body></replicate></worldbody>"
         "<keyframe><key qpos='0'/></keyframe></mujoco>",
         "Keyframe  qpos length 1 does not match model nqpos 2"},
    };
    for (const auto& [document, expected] : rows) EXPECT_EQ(outcome(document), located(expected)) << document;
}

}  // namespace
}  // namespace mjcf
