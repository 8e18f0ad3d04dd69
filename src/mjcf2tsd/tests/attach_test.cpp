/*
 * Checks how `<attach>` brings one MJCF file into another: names and references gain the prefix,
 * the attached links go under the mount body, and actuators, sensors and keyframes follow. Most
 * tests build an in-memory folder with files_with(), write the outer arm with arm_attaching(), and
 * compile it by path through compile_file() or compile_failure(). The last test uses a fixture on
 * disk and also steps the simulation.
 */
#include "road_support.hpp"
#include "test_support/sensor_scene.hpp"

#include <rararerud/loader.hpp>

#include <gmock/gmock.h>

#include <cmath>

namespace {

using namespace mjcf2tsd::testing;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using rararerud_sensors::testing::reading;
namespace mb = tsd::multibody;

const std::filesystem::path kArm = kFixtures / "attach" / "arm.xml";

// The tests rely on details of this model: two slide joints listed left then right, one motor for
// each in the same order, a mesh on the left finger alone, and a mesh path relative to the
// gripper's own folder.
const char* const kGripper = R"(<mujoco model="gripper"><asset><mesh name="pad" file="parts/pad.obj"/></asset>
  <worldbody><body name="palm" pos="0 0 -0.1"><geom size="0.05"/>
    <body name="left" pos="0 0.04 0"><joint name="lj" type="slide" axis="0 1 0"/><geom type="mesh" mesh="pad"/></body>
    <body name="right" pos="0 -0.04 0"><joint name="rj" type="slide" axis="0 -1 0"/><geom size="0.02"/></body>
  </body></worldbody>
  <actuator><motor name="lm" joint="lj"/><motor name="rm" joint="rj"/></actuator></mujoco>)";

// A tetrahedron in OBJ form: four vertices and four triangles, whose indices count from 1.
const char* const kPad = "v 0 0 0\nv 0.01 0 0\nv 0 0.01 0\nv 0 0 0.01\nf 1 3 2\nf 1 2 4\nf 1 4 3\nf 2 3 4\n";

/// Files under /m: the gripper in a sub-folder with its mesh beside it.
common_compiler::MemoryFiles files_with(std::initializer_list<std::pair<const char*, std::string>> extra) {
    common_compiler::MemoryFiles files;
    // The gripper sits one folder below the arm, so a mesh path resolved from the arm's folder
    // would give /m/parts and not /m/hand/parts.
    files.add("/m/hand/gripper.xml", kGripper);
    files.add("/m/hand/parts/pad.obj", kPad);
    for (const auto& [path, text] : extra) files.add(path, text);
    return files;
}

tsd::World compile_file(const common_compiler::MemoryFiles& files, const char* path) {
    const common_compiler::Bytes bytes = files.try_load_async(path).get();
    // The view points into `bytes`, which therefore has to live until the compile returns. The
    // path goes along with the text so that relative names such as hand/gripper.xml can be
    // resolved from /m.
    return mjcf2tsd::compile_from_buf(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), path,
                                      files);
}

std::string compile_failure(const common_compiler::MemoryFiles& files, const char* path) {
    try {
        compile_file(files, path);
    } catch (const common_compiler::LoadError& error) {
        return error.what();
    }
    // A compile that succeeds is recorded as a failure here, and the empty string returned
    // afterwards cannot satisfy a caller's substring check.
    ADD_FAILURE() << "compiled: " << path;
    return {};
}

// The attach element lands inside "mount", itself a child of "base". This is why the tests reach
// it as the first child of the first body, and the shoulder hinge adds one degree of freedom ahead
// of the attached ones.
std::string arm_attaching(std::string_view attach) {
    return R"(<mujoco model="arm"><asset><model name="grip" file="hand/gripper.xml"/></asset><worldbody>
      <body name="base"><joint name="shoulder"/><geom size="0.1"/><body name="mount" pos="0.5 0 0">)" +
           std::string(attach) + "</body></body></worldbody></mujoco>";
}

std::string target(const tsd::Actuator& actuator) {
    // std::visit needs the same return type from each alternative, so this works as long as every
    // kind of actuator target holds its name in a `value` of one type.
    return std::visit([](const auto& t) { return t.value; }, actuator.target.value);
}

TEST(MjcfAttach, TheAttachedModelIsPrefixedAndPlacedUnderItsMountBody) {
    const tsd::World world =
        compile_file(files_with({{"/m/arm.xml", arm_attaching(R"(<attach model="grip" prefix="a/"/>)")}}), "/m/arm.xml");
    const mb::Link& mount = world.hierarchy.bodies.at(0).link.children.at(0);
    // ASSERT stops the test here, because the next line indexes the child.
    ASSERT_EQ(mount.children.size(), 1u);
    const mb::Link& palm = mount.children[0];
    EXPECT_EQ(palm.name, "a/palm");
    EXPECT_LT((palm.local_translation - Eigen::Vector3f(0, 0, -0.1F)).norm(), 1e-6F);
    EXPECT_EQ(palm.children.at(0).name, "a/left");
    EXPECT_EQ(palm.children.at(0).joints.at(0).name, "a/lj");
    // The reference inside the geom is renamed together with the mesh; otherwise it would point at
    // a key the catalog does not have.
    EXPECT_EQ(palm.children.at(0).geoms.at(0).mesh, "a/pad");
    ASSERT_EQ(world.actuators.size(), 2u);
    EXPECT_EQ(world.actuators[1].name, "a/rm");
    EXPECT_EQ(target(world.actuators[1]), "a/rj");
    // The mesh file is found from the attached file's own folder.
    ASSERT_TRUE(world.assets.meshes.contains("a/pad"));
    // The paths are asked of a temporary copy, so `world` itself stays as compiled.
    const std::vector<std::filesystem::path> paths = tsd::World(world).assets.get_to_load_paths();
    EXPECT_THAT(paths, ElementsAre(std::filesystem::path("/m/hand/parts/pad.obj")));
}

TEST(MjcfAttach, OneModelAttachedTwiceGivesTwoIndependentCopies) {
    const tsd::World world = compile_file(
        files_with({{"/m/arm.xml", arm_attaching(R"(<attach model="grip" prefix="a/"/><attach model="grip" prefix="b/"/>)")}}),
        "/m/arm.xml");
    std::vector<std::string> names;
    for (const tsd::Actuator& actuator : world.actuators) names.push_back(target(actuator));
    // Actuators come in the order of the attach elements, and within each copy in the order of the
    // gripper file.
    EXPECT_THAT(names, ElementsAre("a/lj", "a/rj", "b/lj", "b/rj"));
    EXPECT_EQ(world.hierarchy.bodies.at(0).link.children.at(0).children.size(), 2u);
}

// A nested body as the cut: its sub-tree only, with the actuators that
// refer to it alone.
TEST(MjcfAttach, ABodyCutKeepsItsSubTreeAndItsOwnActuators) {
    const tsd::World world = compile_file(
        files_with({{"/m/arm.xml", arm_attaching(R"(<attach model="grip" body="left" prefix="c/"/>)")}}), "/m/arm.xml");
    const mb::Link& mount = world.hierarchy.bodies.at(0).link.children.at(0);
    ASSERT_EQ(mount.children.size(), 1u);
    EXPECT_EQ(mount.children[0].name, "c/left");
    EXPECT_TRUE(mount.children[0].children.empty());
    // The motor on "rj" is dropped because that joint lies outside the sub-tree of "left".
    ASSERT_EQ(world.actuators.size(), 1u);
    EXPECT_EQ(target(world.actuators[0]), "c/lj");
}

// The including file's keyframe covers its own hinge and the two attached
// slides, in tree order.
TEST(MjcfAttach, KeyframesMatchTheTreeWithTheAttachedModel) {
    const auto with_key = [](const char* qpos) {
        std::string xml = arm_attaching(R"(<attach model="grip" prefix="a/"/>)");
        // The arm text has a single closing tag, and the keyframe must go in just before it to
        // stay inside the root element.
        xml.insert(xml.rfind("</mujoco>"), fmt::format(R"(<keyframe><key qpos="{}"/></keyframe>)", qpos));
        return files_with({{"/m/arm.xml", xml}});
    };
    // Three numbers fit: one for the shoulder hinge and one for each of the two slides. The next
    // line gives one number and is refused with both counts, 1 and 3.
    EXPECT_EQ(compile_file(with_key("0.1 0.2 0.3"), "/m/arm.xml").keyframes.size(), 1u);
    EXPECT_THAT(compile_failure(with_key("0.1"), "/m/arm.xml"), HasSubstr("qpos:1 must have same length as num_dof_pos:3"));
}

TEST(MjcfAttach, FailuresNameTheMissingModelOrLink) {
    struct Case {
        const char* attach;
        const char* message;
    };
    // The first row fails at the model's name, the second only after the model was found, so its
    // message can name the world "gripper" that lacks the link.
    for (const Case& c : {Case{R"(<attach model="nope" prefix="a/"/>)", "Attach model 'nope' not found in assets"},
                          Case{R"(<attach model="grip" body="wrist" prefix="a/"/>)",
                               "Link 'wrist' not found in the world gripper"}}) {
        EXPECT_THAT(compile_failure(files_with({{"/m/arm.xml", arm_attaching(c.attach)}}), "/m/arm.xml"),
                    HasSubstr(c.message));
    }
    // No `<model>` assets at all.
    EXPECT_THAT(failure(body(R"(<body name="b"><attach model="grip" prefix="a/"/></body>)")),
                HasSubstr("Attach model 'grip' not found in assets"));
}

// A file whose compile is still running cannot be attached again, directly
// or round a ring of files.
TEST(MjcfAttach, AnAttachCycleIsRefusedAsAnIncludeCycle) {
    const auto attaching = [](const char* file) {
        return fmt::format(R"(<mujoco><asset><model name="m" file="{}"/></asset>
          <worldbody><body name="b"><attach model="m" prefix="p/"/></body></worldbody></mujoco>)", file);
    };
    common_compiler::MemoryFiles files;
    // The shortest cycle is a file that attaches itself; the next three files form the ring a, b,
    // c and back to a.
    files.add("/m/self.xml", attaching("self.xml"));
    files.add("/m/a.xml", attaching("b.xml"));
    files.add("/m/b.xml", attaching("c.xml"));
    files.add("/m/c.xml", attaching("a.xml"));
    EXPECT_THAT(compile_failure(files, "/m/self.xml"), HasSubstr("Cycle include detected:\n"));
    const std::string ring = compile_failure(files, "/m/a.xml");
    EXPECT_THAT(ring, HasSubstr("Cycle include detected:\n"));
    // The compile started at a.xml, so seeing c.xml shows that the message lists files along the
    // ring and not just the starting one.
    EXPECT_THAT(ring, HasSubstr("/m/c.xml"));
    // A long chain of distinct files ends before the stack does.
    for (int i = 0; i < 40; ++i) files.add(fmt::format("/m/f{}.xml", i), attaching(fmt::format("f{}.xml", i + 1).c_str()));
    // The chain ends properly in an empty model, so no cycle exists and only the depth limit of 32
    // can refuse its 41 files.
    files.add("/m/f40.xml", "<mujoco/>");
    EXPECT_THAT(compile_failure(files, "/m/f0.xml"), HasSubstr("attached models nested deeper than 32 files"));
}

// Replicated attachments: each copy carries its own attached actuators,
// driving its own joints.
TEST(MjcfAttach, AnAttachInsideAReplicateIsCopiedWithItsReferences) {
    const tsd::World world = compile_file(
        files_with({{"/m/arm.xml", arm_attaching(R"(<replicate count="2"><attach model="grip" prefix="a/"/></replicate>)")}}),
        "/m/arm.xml");
    std::vector<std::string> names;
    for (const tsd::Actuator& actuator : world.actuators) names.push_back(target(actuator));
    // The copy number goes at the end of the whole name, after the prefix: "a/" with "lj" and copy
    // 0 gives "a/lj0". Each copy's actuators stay together.
    EXPECT_THAT(names, ElementsAre("a/lj0", "a/rj0", "a/lj1", "a/rj1"));
}

// The fixture arm attaches the gripper file; through the file road and the
// string road it compiles and steps, every gripper actuator and sensor
// present: the damped fingers settle on their position targets.
TEST(MjcfAttach, AnArmAttachingAGripperFileLoadsAndSteps) {
    const tsd::World world = rararerud::loader::TsdLoaderFromFile{kArm}.try_load();
    // Sensors, equality constraints and ignored link pairs refer to things by name, so each kind
    // is checked for the prefix.
    EXPECT_EQ(world.sensors.touch.at(0).site, "g/left_tip");
    EXPECT_EQ(world.equality_constraint_set.joints.at(0).joint_b, "g/right_slide");
    using Pair = std::array<std::string, 2>;
    EXPECT_THAT(world.collision_ignores.link_pairs, ElementsAre(Pair{"g/left", "g/right"}));
    const common_compiler::Bytes bytes = common_compiler::read_to_buf(kArm);
    for (int road = 0; road < 2; ++road) {
        SCOPED_TRACE(road == 0 ? "file" : "string");
        rararerud_hl::testing::CompiledWorld w(
            road == 0 ? rararerud::loader::SceneLoaderFromFile{kArm}.try_load()
                      : rararerud::loader::load_mjcf_str(std::string(bytes.begin(), bytes.end()), kArm));
        // One shoulder hinge and two finger slides. The count is asserted first because the
        // controls set next are three values.
        ASSERT_EQ(w.dofs().pos.size(), 3u);
        set_ctrls(w, {0.0F, 0.02F, 0.02F});
        w.step(2000);
        // Stops at the first value that is infinite or not a number, before readings are compared.
        for (const float v : w.dofs().pos) ASSERT_TRUE(std::isfinite(v));
        EXPECT_NEAR(reading(w, "g/left_q").at(0), 0.02F, 0.001F);
        // The value of a touch reading is not checked, only that the sensor exists and gives one
        // number.
        EXPECT_EQ(reading(w, "g/left_touch").size(), 1u);
        EXPECT_EQ(reading(w, "shoulder_q").size(), 1u);
    }
}

}  // namespace
