/*
 * Builds small URDF texts in memory, compiles each with `load` and compares the resulting world
 * with exact expectations. `two_links` supplies the usual input, a `base` and an `arm` joined by
 * joint `j`, while tests about tree shape write their links out through `robot`. Inputs that must
 * be refused go through `load_error`, which turns the exception into text to compare. Tests about
 * warnings create a log capture before loading, so that the messages of the load reach it.
 */
#include "support.hpp"

#include <urdf2tsd/parse.hpp>

#include <vorrik_log/testing/log_capture.hpp>

#include <cmath>
#include <limits>

namespace {

using namespace urdf2tsd::testing;
constexpr float kInf = std::numeric_limits<float>::infinity();

// `extra` lands inside the joint element after the axis, so a caller can add limits, dynamics or
// other child elements. The axis has length 2, which makes a normalised result, (0, 1, 0),
// distinguishable from the authored one.
std::string two_links(std::string_view type, std::string_view extra = "") {
    return robot(R"(<link name="base"/><link name="arm"/>
        <joint name="j" type=")" + std::string(type) + R"(">
          <parent link="base"/><child link="arm"/>
          <origin xyz="0 0 1" rpy="0 0 1.5707963267948966"/><axis xyz="0 2 0"/>)" +
                 std::string(extra) + "</joint>");
}

// What one joint type should become. An empty `joint` means the link gets no joint at all; the two
// ranges are then not compared, but `motor` still is.
struct JointCase {
    std::string_view type;
    std::optional<mb::JointType> joint;
    tsd::physics::Range pos_limit;
    tsd::physics::Range force_limit;
    bool motor;
};

TEST(UrdfRobot, EachJointTypeBecomesItsJointOnTheChildLinkAtTheJointOrigin) {
    // Effort is a magnitude and becomes a symmetric range: 5 gives {-5, 5}. The continuous case
    // gets this same element, yet its expected position range is infinite, so lower and upper are
    // ignored there.
    const std::string limit = R"(<limit lower="-1" upper="2" effort="5" velocity="0"/>)";
    const JointCase cases[] = {
        {"revolute", mb::JointType::Revolute, {-1, 2}, {-5, 5}, true},
        {"continuous", mb::JointType::Revolute, {-kInf, kInf}, {-5, 5}, true},
        {"prismatic", mb::JointType::Slide, {-1, 2}, {-5, 5}, true},
        {"spherical", mb::JointType::Ball, {-1, 2}, {-5, 5}, false},
        {"fixed", std::nullopt, {}, {}, false},
    };
    for (const JointCase& c : cases) {
        SCOPED_TRACE(c.type);
        const tsd::World world = load(two_links(c.type, limit));
        // A fatal check, because indexing an empty vector next would be undefined. It ends the
        // whole test, so later joint types are not tried after such a failure.
        ASSERT_EQ(world.hierarchy.bodies.size(), 1u);
        const mb::Body& body = world.hierarchy.bodies[0];
        EXPECT_EQ(body.link.name, "base");
        // Guards the dereference of the optional on the next line.
        ASSERT_TRUE(body.free);
        EXPECT_EQ(*body.free, (mb::FreeJoint{std::nullopt, 0.0f, 0.0f}));
        EXPECT_FALSE(body.mocap);
        // `arm` refers into `world`, which must stay a named local; the overload of `link` for
        // temporaries is deleted for this reason.
        const mb::Link& arm = link(world, "arm");
        EXPECT_EQ(arm.local_translation, Eigen::Vector3f(0, 0, 1));
        // acos(-1) / 2 is the quarter turn that the origin's `rpy` gives about z. The comparison
        // is approximate because the two sides round differently, but it is still sensitive to the
        // quaternion's sign.
        EXPECT_TRUE(arm.local_rotation.isApprox(Eigen::Quaternionf(Eigen::AngleAxisf(std::acos(-1.0f) / 2, Eigen::Vector3f::UnitZ()))));
        // Stands before the early `continue`, so the fixed joint is also checked to add no
        // actuator.
        EXPECT_EQ(world.actuators.size(), c.motor ? 1u : 0u);
        if (!c.joint) {
            EXPECT_TRUE(arm.joints.empty());
            continue;
        }
        ASSERT_EQ(arm.joints.size(), 1u);
        const mb::Joint& joint = arm.joints[0];
        EXPECT_EQ(joint.name, "j");
        EXPECT_EQ(joint.type_, *c.joint);
        EXPECT_EQ(joint.axis, Eigen::Vector3f(0, 2, 0)) << "the axis is not normalised";
        EXPECT_EQ(joint.pos_limit, c.pos_limit);
        EXPECT_EQ(joint.actuator_force_limit, c.force_limit);
        EXPECT_EQ(joint.ref_, 0.0f);
        EXPECT_EQ(joint.margin, 0.0f);
        EXPECT_EQ(joint.armature, 0.0f);
        EXPECT_EQ(joint.pos, Eigen::Vector3f::Zero());
        EXPECT_EQ(joint.friction_loss, 0.0f);
        // Without a `dynamics` element the spring stays empty, rather than present with zero
        // coefficients.
        EXPECT_FALSE(joint.spring_damper);
        EXPECT_EQ(joint.friction_damping, (tsd::force::ImpedanceDamping{100.0f, 0.0f}));
        EXPECT_EQ(joint.limit_force, (tsd::force::ConstraintForceModel{tsd::force::ConstraintForceModel::Impedance{
                                         {{2500.0f, 100.0f}, {0.9f, 0.95f, 0.001f, 0.5f, 2.0f}}}}));
    }
}

// Taken literally, 0.5 to 0.5 would lock the joint and effort 0 would leave it without force. Both
// are read as "no limit", with the same result as leaving the element out.
TEST(UrdfRobot, EqualLimitsZeroEffortAndNoLimitAreUnbounded) {
    for (const std::string& limit : {std::string(R"(<limit lower="0.5" upper="0.5" effort="0" velocity="0"/>)"), std::string()}) {
        const tsd::World world = load(two_links("revolute", limit));
        const mb::Joint& joint = link(world, "arm").joints.at(0);
        EXPECT_EQ(joint.pos_limit, (tsd::physics::Range{-kInf, kInf}));
        EXPECT_EQ(joint.actuator_force_limit, (tsd::physics::Range{-kInf, kInf}));
    }
}

// Damping 0.3 becomes a spring of stiffness 0, which resists motion but pulls towards no position;
// friction goes to its own field.
TEST(UrdfRobot, DynamicsGiveFrictionLossAndADampingSpring) {
    const tsd::World world = load(two_links("revolute", R"(<dynamics damping="0.3" friction="0.1"/>)"));
    const mb::Joint& joint = link(world, "arm").joints.at(0);
    EXPECT_EQ(joint.friction_loss, 0.1f);
    EXPECT_EQ(joint.spring_damper,
              (tsd::force::SpringDamper{tsd::force::SpringDampCoeff{tsd::force::SpringDampCoeff::StiffnessDamping{{0.0f, 0.3f}}}, 0.0f}));
}

// NaN needs its own cases because every ordered comparison with it is false, so a plain `lower >
// upper` test would let it through. A negative effort would mirror into an inverted range: -3
// would give {3, -3}.
TEST(UrdfRobot, ValuesTheDescriptorCannotHoldEndTheLoadNamingTheJoint) {
    const std::pair<std::string, std::string> cases[] = {
        {R"(<limit lower="2" upper="1" effort="1" velocity="0"/>)", "URDF joint `j` has an inverted or NaN limit: lower 2.0, upper 1.0"},
        {R"(<limit lower="nan" upper="1" effort="1" velocity="0"/>)", "URDF joint `j` has an inverted or NaN limit: lower NaN, upper 1.0"},
        {R"(<limit lower="0" upper="1" effort="-3" velocity="0"/>)", "URDF joint `j` has a negative or NaN effort -3.0"},
        {R"(<limit lower="0" upper="1" effort="nan" velocity="0"/>)", "URDF joint `j` has a negative or NaN effort NaN"},
    };
    for (const auto& [limit, message] : cases) EXPECT_EQ(load_error(two_links("prismatic", limit)), message);
}

TEST(UrdfRobot, TreeShapesAndTheirFailures) {
    // In order: no links at all; a cycle in which each link is a child, leaving no root; two links
    // named `world`; and one link claimed by two joints.
    const std::pair<std::string, std::string> failures[] = {
        {robot(""), "Base link not found"},
        {robot(R"(<link name="a"/><link name="b"/>
                  <joint name="x" type="fixed"><parent link="a"/><child link="b"/></joint>
                  <joint name="y" type="fixed"><parent link="b"/><child link="a"/></joint>)"),
         "Base link not found"},
        {robot(R"(<link name="world"/><link name="world"/>)"), "Multiple world links found"},
        {robot(R"(<link name="a"/><link name="b"/><link name="arm"/>
                  <joint name="x" type="fixed"><parent link="a"/><child link="arm"/></joint>
                  <joint name="y" type="fixed"><parent link="b"/><child link="arm"/></joint>)"),
         "arm has multiple parent joint"},
    };
    for (const auto& [urdf, message] : failures) EXPECT_EQ(load_error(urdf), message);

    // A fixed base rooted at "world" comes first, then the other tree, which floats.
    const tsd::World world = load(robot(R"(<link name="other"/><link name="world"/><link name="base"/>
        <joint name="x" type="fixed"><parent link="world"/><child link="base"/></joint>)"));
    ASSERT_EQ(world.hierarchy.bodies.size(), 2u);
    // `other` is declared first but comes second, so body order is not simply document order.
    EXPECT_EQ(world.hierarchy.bodies[0].link.name, "world");
    EXPECT_FALSE(world.hierarchy.bodies[0].free);
    EXPECT_EQ(world.hierarchy.bodies[0].link.children.at(0).name, "base");
    EXPECT_EQ(world.hierarchy.bodies[1].link.name, "other");
    EXPECT_TRUE(world.hierarchy.bodies[1].free);
}

TEST(UrdfRobot, ADocumentPastTheElementBoundIsRefusedBeforeItIsParsedNamingTheLine) {
    // The robot element and its links: one link too many, the last on line 3.
    std::string links;
    // Starts at 1 because the robot element counts too: the loop brings the total exactly to the
    // bound, and link `m` exceeds it.
    for (std::size_t i = 1; i < urdf2tsd::kMaxUrdfElements; ++i) links += "<link name=\"l\"/>";
    const std::string past = robot("\n" + links + "\n<!-- a comment --><link name=\"m\"/>");
    // Position 0 means the message must start with this text; what follows it is left open.
    EXPECT_EQ(load_error(past).find("more than 1048576 elements at line: 3"), 0u) << load_error(past);
}

TEST(UrdfRobot, AFloatingJointFromTheWorldLinkMakesAFreeBodyAndIsRefusedElsewhere) {
    const tsd::World world = load(robot(R"(<link name="world"/><link name="base"/><link name="arm"/>
        <joint name="f" type="floating"><parent link="world"/><child link="base"/><origin xyz="1 2 3"/></joint>
        <joint name="j" type="revolute"><parent link="base"/><child link="arm"/></joint>)"));
    ASSERT_EQ(world.hierarchy.bodies.size(), 2u);
    // The floating joint does not nest `base` under `world`: `base` becomes a second body, and the
    // joint's origin becomes its local translation.
    EXPECT_TRUE(world.hierarchy.bodies[0].link.children.empty());
    const mb::Body& base = world.hierarchy.bodies[1];
    EXPECT_EQ(base.link.name, "base");
    EXPECT_TRUE(base.free);
    EXPECT_EQ(base.link.local_translation, Eigen::Vector3f(1, 2, 3));
    EXPECT_EQ(base.link.children.at(0).joints.size(), 1u);

    EXPECT_EQ(load_error(two_links("floating")),
              "URDF joint `j` is floating; a floating joint is supported only from the link \"world\" to a root link");
}

TEST(UrdfRobot, UnsupportedJointFeaturesAreLoggedAsWarnings) {
    vorrik_log::testing::LogCapture capture("urdf2tsd::convert::joint");
    if (!capture.installed()) GTEST_SKIP() << "process logging is owned elsewhere";
    // The expected messages follow a different order from these elements: calibration is reported
    // before mimic although it is written after it.
    load(two_links("revolute", R"(<limit lower="0" upper="1" effort="1" velocity="2"/><mimic joint="x"/><calibration/><safety_controller/>)"));
    load(two_links("planar"));
    EXPECT_EQ(capture.messages(), (std::vector<std::string>{"joint velocity limit is not supported yet",
                                                            "joint calibration is not supported yet",
                                                            "joint mimic is not supported yet",
                                                            "joint safety controller is not supported yet",
                                                            "Planar, joint is not supported yet, will be ignored"}));
}

TEST(UrdfRobot, AWarningThatManyJointsGivePrintsOnceWithTheirCount) {
    vorrik_log::testing::LogCapture capture("urdf2tsd::convert::joint");
    if (!capture.installed()) GTEST_SKIP() << "process logging is owned elsewhere";
    std::string body = R"(<link name="l0"/>)";
    for (int i = 1; i <= 3; ++i) {
        // Builds the chain l0 to l3, each joint with a velocity limit and only the second with a
        // mimic. The shared warning therefore carries "(3 joints)", while the single one has no
        // count.
        body += fmt::format(R"(<link name="l{0}"/><joint name="j{0}" type="revolute"><parent link="l{1}"/><child link="l{0}"/>
            <limit lower="0" upper="1" effort="1" velocity="2"/>{2}</joint>)",
                            i, i - 1, i == 2 ? "<mimic joint=\"j1\"/>" : "");
    }
    load(robot(body));
    EXPECT_EQ(capture.messages(),
              (std::vector<std::string>{"joint velocity limit is not supported yet (3 joints)", "joint mimic is not supported yet"}));
}

TEST(UrdfRobot, AJointWhoseChildLinkDoesNotExistIsIgnoredWithAWarning) {
    // A misspelt child leaves the link it meant a root of its own, which falls.
    vorrik_log::testing::LogCapture capture("urdf2tsd::convert::joint");
    const tsd::World world = load(robot(R"(<link name="base"/><link name="arm"/>
        <joint name="j" type="revolute"><parent link="base"/><child link="amr"/></joint>)"));
    ASSERT_EQ(world.hierarchy.bodies.size(), 2u);
    EXPECT_EQ(world.hierarchy.bodies[1].link.name, "arm");
    EXPECT_TRUE(world.hierarchy.bodies[1].link.joints.empty());
    // Only the message check depends on the capture; the checks on the world above run even when
    // logging is owned elsewhere.
    if (capture.installed()) {
        EXPECT_EQ(capture.messages(), std::vector<std::string>{"URDF joint `j` names the child link `amr`, which does "
                                                               "not exist; the joint is ignored"});
    }
}

TEST(UrdfRobot, TheWorldKeepsTheRobotNameAndTheSourcePath) {
    const tsd::World world = load(robot(R"(<link name="a"/>)", "bot"), std::filesystem::path("/robots/bot.urdf"));
    EXPECT_EQ(world.name, "bot");
    EXPECT_EQ(world.source_path, std::filesystem::path("/robots/bot.urdf"));
    // The temporary world lives until the end of the full expression, so reading its member here
    // is valid.
    EXPECT_FALSE(load(robot(R"(<link name="a"/>)")).source_path);
}

}  // namespace
