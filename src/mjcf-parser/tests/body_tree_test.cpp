/*
 * Checks how a world tree is read from text, validated, counted and walked, mainly by loading
 * small documents and comparing the exact failure message. Fragments are wrapped by in_world and
 * handed to load, load_failure or failure_of<Mujoco>, and expect_cases runs whole tables of them.
 * Rows that break two rules at once pin the order in which the rules run, so moving a check inside
 * the model can fail a test even when the same documents are still accepted. Overflow, depth and
 * size padding are tested on the model objects themselves.
 */
#include "mjcf/limits.hpp"
#include "mjcf/model/mujoco.hpp"
#include "support/load.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace mjcf {
namespace {

using testing::failure_of;
using testing::in_world;
using testing::kLine1;
using testing::load;
using testing::load_failure;

// One row of a rule table. The message is compared as a whole, so it has to include the location
// wherever the rule reports one.
struct Case {
    std::string content;
    std::string message;  // empty: the document loads
};

// The EXPECT macros record a failure and carry on, so one bad row does not hide the rows after it;
// the streamed fragment tells which row it was.
void expect_cases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        const std::string document = in_world(c.content);
        if (c.message.empty()) {
            EXPECT_NO_THROW(load(document)) << c.content;
        } else {
            EXPECT_EQ(load_failure(document), c.message) << c.content;
        }
    }
}

// Bounds must be strictly increasing, and NaN must fail as well: '0 nan' is refused just like '1
// 1'. A check written as "refuse when first >= second" would let NaN through, because that
// comparison is false for NaN.
TEST(JointRules, InOrderWithTheirTolerances) {
    const std::string at = " " + kLine1;
    // Joints need a body around them here, since the world body refuses joints of its own.
    auto body = [](std::string joint) { return "<body>" + joint + "</body>"; };
    // The axis rows bracket the cutoff: a length of 0.0003 (square 9e-8) is refused and 0.00035
    // (square about 1.2e-7) loads. Ball and free joints load even with a zero axis. A ball range
    // may start at -0 because it compares equal to 0.
    expect_cases({
        {body("<joint/>"), ""},
        {body("<joint name='j' range='1 1'/>"),
         "The first range parameter should be less than the second parameter for joint: Some(\"j\")" + at},
        {body("<joint range='0 nan'/>"),
         "The first range parameter should be less than the second parameter for joint: None" + at},
        {body("<joint type='ball' range='-1 1'/>"),
         "The first range parameter should be set to 0 for ball joints: None" + at},
        {body("<joint type='ball' range='-0 1'/>"), ""},
        {body("<joint range='-1 1'/>"), ""},
        {body("<joint actuatorfrcrange='2 2'/>"),
         "The first actuatorfrcrange parameter should be less than the second parameter for joint: None" + at},
        {body("<joint axis='0 0 0.0003'/>"), "axis too small in joint: None" + at},
        {body("<joint type='slide' axis='0 0 0'/>"), "axis too small in joint: None" + at},
        {body("<joint axis='0 0 0.00035'/>"), ""},
        {body("<joint type='ball' axis='0 0 0'/>"), ""},
        {body("<joint type='free' axis='0 0 0'/>"), ""},
        {body("<joint springdamper='1 0'/>"), "The values of springdamper should be positive" + at},
        {body("<joint springdamper='1 2'/>"), ""},
        // Rule 1 comes before rule 5.
        {body("<joint range='1 0' springdamper='0 0'/>"),
         "The first range parameter should be less than the second parameter for joint: None" + at},
    });
}

// The joint names no type itself, and the same range loads for an untyped joint without defaults.
// The failure therefore shows that class values are merged in before the joint is validated.
TEST(JointRules, BallTypeFromItsClassIsHeldToTheBoundRule) {
    // substr(8) drops the leading "<mujoco>" of the wrapped text, so the default section can be
    // placed between that tag and the world body.
    EXPECT_EQ(load_failure("<mujoco><default><joint type='ball'/></default>" +
                           in_world("<body><joint range='-1 1'/></body>").substr(8)),
              "The first range parameter should be set to 0 for ball joints: None " + kLine1);
}

// Rows with two faults fix the order: condim is reported before a size of four numbers, and an
// empty mesh before an hfield on a geom of another type. The size of the particular shape comes
// late, so a row aimed at an earlier rule may leave the size out.
TEST(GeomRules, InOrder) {
    const std::string at = " " + kLine1;
    // Missing size numbers count as 0, which is why a capsule with size '0.1' fails on its second
    // number and a box with '1 1' on its third. A fromto lifts the need for those numbers, and a
    // mesh lifts it for a sphere. An hfield name is tolerated on a mesh geom that also names a
    // mesh. The fromto rows use the same two lengths as the joint axis, 0.0003 refused and 0.00035
    // accepted.
    expect_cases({
        {"<geom/>", "Sphere size must be positive" + at},
        {"<geom size='0.1' condim='2'/>", "condim must be 1, 3, 4 or 6" + at},
        {"<geom size='1 2 3 4' condim='5'/>", "condim must be 1, 3, 4 or 6" + at},
        {"<geom size='1 2 3 4'/>", "size length should <=3" + at},
        {"<geom mesh='' hfield='h'/>", "mesh should not be empty" + at},
        {"<geom type='hfield'/>", "hfield geom should define hfield" + at},
        {"<geom type='mesh'/>", "mesh geom should define mesh" + at},
        {"<geom type='hfield' hfield=''/>", "hfield should not be empty" + at},
        {"<geom type='mesh' hfield='h'/>", "mesh geom should define mesh" + at},
        {"<geom type='mesh' hfield='h' mesh='m'/>", ""},
        {"<geom hfield='h' size='1'/>", "hfield should only be set on hfield geoms" + at},
        {"<geom type='hfield' hfield='h'/>", ""},
        {"<geom type='sphere' size='1' fromto='0 0 0 0 0 1'/>",
         "fromto requires capsule, cylinder, box or ellipsoid geom" + at},
        {"<geom type='capsule' mesh='m' fromto='0 0 0 0 0 1'/>", "fromto cannot be used with mesh geoms" + at},
        {"<geom type='capsule' size='0.1' fromto='0 0 0 0 0 0.0003'/>", "fromto points should not be identical" + at},
        {"<geom type='capsule' size='0.1' fromto='0 0 0 0 0 nan'/>", "fromto points should not be identical" + at},
        {"<geom type='capsule' size='0.1' fromto='0 0 0 0 0 0.00035'/>", ""},
        {"<geom size='1' mass='-1'/>", "mass should not be negative" + at},
        {"<geom size='1' mass='nan'/>", "mass should not be negative" + at},
        {"<geom size='1' mass='-0'/>", ""},
        {"<geom size='1' density='-1'/>", "density should not be negative" + at},
        {"<geom type='sdf' mesh='m'/>", ""},
        {"<geom type='sphere' mesh='m'/>", ""},
        {"<geom type='capsule' size='0.1'/>", "Capsule size must be positive" + at},
        {"<geom type='capsule' size='0.1' fromto='0 0 0 1 0 0'/>", ""},
        {"<geom type='cylinder' size='0.1 0'/>", "Cylinder size must be positive" + at},
        {"<geom type='box' size='1 1'/>", "Box size must be positive" + at},
        {"<geom type='box' size='0.1' fromto='0 0 0 1 0 0'/>", ""},
        {"<geom type='ellipsoid' size='1 1 nan'/>", "Ellipsoid size must be positive" + at},
        {"<geom type='sdf'/>", "SDF geom must have a mesh attribute" + at},
        {"<geom type='plane'/>", ""},
    });
}

// size3 pads with zeros and cuts after three, so shape rules can read three numbers whatever the
// length of size. It does not report a long size; that is left to the "size length" rule.
TEST(GeomRules, SizeReadsAtMostThreeNumbers) {
    Geom geom;
    EXPECT_EQ(geom.size3(), (std::array<float, 3>{0, 0, 0}));
    geom.size = std::vector<float>{1};
    EXPECT_EQ(geom.size3(), (std::array<float, 3>{1, 0, 0}));
    geom.size = std::vector<float>{1, 2, 3, 4, 5};
    EXPECT_EQ(geom.size3(), (std::array<float, 3>{1, 2, 3}));
}

// The refused diagonal is printed as a list with a decimal point on whole numbers, so '1 -2 3'
// comes out as [1.0, -2.0, 3.0], and the location sits inside the closing backtick.
TEST(InertialRules, MessagesShowTheirValueForms) {
    auto body = [](std::string inertial) { return "<body>" + inertial + "</body>"; };
    // Only diagonal values below zero are refused. The third row loads with -0 and NaN on the
    // diagonal, a negative mass and a negative fullinertia, so tightening any of these changes
    // which documents load. The last row shows the children being validated before the joints: the
    // geom is reported although the joint range is wrong too.
    expect_cases({
        {body("<inertial pos='0 0 0' mass='1' diaginertia='1 -2 3'/>"),
         "Invalid attribute value: `inertia`.`diag_inertia` = `negative inertia is not allowed: [1.0, -2.0, 3.0] " +
             kLine1 + "`"},
        {body("<inertial pos='0 0 0' mass='1'/>"),
         "Missing Attribute: `either diag_inertia or full_inertia must be specified for inertia element " + kLine1 +
             "`"},
        {body("<inertial pos='0 0 0' mass='-1' diaginertia='-0 0 nan' fullinertia='-1 -1 -1 -1 -1 -1'/>"), ""},
        {body("<inertial pos='0 0 0' mass='1' fullinertia='1 1 1 -1 -1 -1'/>"), ""},
        // The inertial is validated before the children and the joints.
        {body("<inertial pos='0 0 0' mass='1'/><geom/><joint range='1 0'/>"),
         "Missing Attribute: `either diag_inertia or full_inertia must be specified for inertia element " + kLine1 +
             "`"},
        {body("<geom/><joint range='1 0'/>"), "Sphere size must be positive " + kLine1},
    });
    // A missing pos or mass is a reading error that names the field with "@", in contrast to the
    // missing inertia above, which is a validation rule.
    EXPECT_EQ(failure_of<Mujoco>(in_world("<body><inertial mass='1'/></body>")),
              "inertial: missing field `@pos` " + kLine1);
    EXPECT_EQ(failure_of<Mujoco>(in_world("<body><inertial pos='0 0 0'/></body>")),
              "inertial: missing field `@mass` " + kLine1);
}

// These messages carry no location, unlike those for joints, geoms and inertials.
TEST(WorldBodyRules, InOrderAndNoOrientationAtAll) {
    expect_cases({
        {"", ""},
        {"<body/>", ""},
        {"<joint/>", "WorldBody should not have joints"},
        {"<freejoint/>", "WorldBody should not have free_joint"},
        {"<inertial pos='0 0 0' mass='1' diaginertia='1 1 1'/>", "WorldBody should not have inertial"},
    });
    // Messages use the model's field names rather than the XML spelling, for example axis_angle
    // for axisangle. With both pos and zaxis present, pos is the one reported. Name, mocap and
    // gravcomp are accepted on the world body.
    const std::vector<std::pair<std::string, std::string>> attributes = {
        {"pos='0 0 0'", "WorldBody should not have pos"},
        {"quat='1 0 0 0'", "WorldBody should not have quat"},
        {"euler='0 0 0'", "WorldBody should not have euler"},
        {"axisangle='0 0 1 0'", "WorldBody should not have axis_angle"},
        {"xyaxes='1 0 0 0 1 0'", "WorldBody should not have xy_axes"},
        {"zaxis='0 0 1'", "WorldBody should not have z_axis"},
        {"pos='0 0 0' zaxis='0 0 1'", "WorldBody should not have pos"},
        {"name='world' mocap='true' gravcomp='1'", ""},
    };
    // Each attribute is tried twice: with a joint, where the joint message must win, and alone,
    // where the attribute's own rule shows.
    for (const auto& [attribute, message] : attributes) {
        const std::string document = "<mujoco><worldbody " + attribute + "><joint/></worldbody></mujoco>";
        const std::string without_joint = "<mujoco><worldbody " + attribute + "/></mujoco>";
        // Joints are refused before any attribute.
        EXPECT_EQ(load_failure(document), "WorldBody should not have joints") << attribute;
        if (message.empty()) {
            EXPECT_NO_THROW(load(without_joint));
        } else {
            EXPECT_EQ(load_failure(without_joint), message);
        }
    }
    // The child class reaches the tree before the rule refuses it.
    EXPECT_EQ(load_failure("<mujoco><worldbody childclass='nope'><geom size='1'/></worldbody></mujoco>"),
              "invalid class nope");
    // Here the class exists, so resolving it succeeds and the world body rule gets its turn.
    EXPECT_EQ(load_failure("<mujoco><default class='a'/><worldbody childclass='a'/></mujoco>"),
              "WorldBody should not have child_class");
}

// Joints go into their own list, so a child node's index counts only the non-joint elements before
// it: the second geom is index 1 although a joint is written between the two geoms.
TEST(TreeReading, ChildNodesKeepDocumentOrderApartFromJoints) {
    const Mujoco model = load(in_world(
        "<body name='b' mocap='1'><geom size='1'/><joint name='j1'/><geom size='2'/><site/><joint name='j2'/>"
        "<body/></body>"));
    // This refers into model, which has to stay alive for as long as body is used.
    const Body& body = std::get<Body>(model.worldbody.at(0).child_nodes.at(0));
    ASSERT_EQ(body.child_nodes.size(), 4u);
    EXPECT_EQ(std::get<Geom>(body.child_nodes[0]).size, std::vector<float>{1});
    EXPECT_EQ(std::get<Geom>(body.child_nodes[1]).size, std::vector<float>{2});
    EXPECT_TRUE(std::holds_alternative<Site>(body.child_nodes[2]));
    EXPECT_TRUE(std::holds_alternative<Body>(body.child_nodes[3]));
    ASSERT_EQ(body.joints.size(), 2u);
    EXPECT_EQ(body.joints[1].name, "j2");
    // The document writes mocap='1', so 1 is read as true.
    EXPECT_TRUE(body.mocap);
}

// Joints and inertials are fields of a body rather than child nodes. They are therefore absent
// from the nine kinds, and a joint directly inside a frame is an unknown variant. Loose text is
// reported under the name `$text`.
TEST(TreeReading, UnknownChildrenFailWithTheNineKinds) {
    const std::string kinds =
        "expected one of `body`, `replicate`, `frame`, `geom`, `site`, `gsplat`, `light`, `camera`, `attach`";
    EXPECT_EQ(failure_of<Mujoco>(in_world("<body><composite/></body>")),
              "$value: unknown variant `composite`, " + kinds + " " + kLine1);
    EXPECT_EQ(failure_of<Mujoco>(in_world("<frame><joint/></frame>")),
              "$value: unknown variant `joint`, " + kinds + " " + kLine1);
    EXPECT_EQ(failure_of<Mujoco>(in_world("<body>text</body>")), "$value: unknown variant `$text`, " + kinds + " " +
                                                                    kLine1);
    EXPECT_EQ(failure_of<Mujoco>(in_world("<body><inertial pos='0 0' mass='1'/></body>")),
              "inertial@pos: invalid length 2, expected an array of length 3 " + kLine1);
}

// Reading errors and rule failures are kept in separate tables: a count of '-1' cannot be read as
// unsigned, while '0' can be read and is then refused by validation.
TEST(TreeReading, ReplicateAndAttach) {
    // The count accepts surrounding blanks and a plus sign, and an empty prefix is allowed as long
    // as the attribute is there. The bare geom inside the first attach would break the sphere size
    // rule elsewhere, yet the document loads, so an attach does not hold its content to the geom
    // rules.
    const Mujoco model = load(in_world(
        "<replicate count=' +3 ' sep='-' offset='1 0 0'><geom size='1'/></replicate>"
        "<attach model='arm' prefix=''><geom/></attach><attach model='leg' body='thigh' prefix='l_'/>"));
    const auto& nodes = model.worldbody.at(0).child_nodes;
    const Replicate& replicate = std::get<Replicate>(nodes.at(0));
    EXPECT_EQ(replicate.count.value, 3u);
    EXPECT_EQ(replicate.sep, "-");
    EXPECT_EQ(replicate.child_nodes.size(), 1u);
    const Attach& attach = std::get<Attach>(nodes.at(2));
    EXPECT_EQ(attach.model, "leg");
    EXPECT_EQ(attach.body, "thigh");
    EXPECT_EQ(attach.prefix, "l_");
    const std::vector<std::pair<std::string, std::string>> failures = {
        {"<replicate/>", "replicate: missing field `@count` " + kLine1},
        {"<replicate count='-1'/>", "replicate@count: invalid type: string \"-1\", expected usize " + kLine1},
        {"<replicate count='3.0'/>", "replicate@count: invalid type: string \"3.0\", expected usize " + kLine1},
        {"<attach prefix='p'/>", "attach: missing field `@model` " + kLine1},
        {"<attach/>", "attach: missing field `@model` " + kLine1},
        {"<attach model='m' body='b'/>", "attach: missing field `@prefix` " + kLine1},
    };
    for (const auto& [content, message] : failures) EXPECT_EQ(failure_of<Mujoco>(in_world(content)), message);
    expect_cases({
        {"<replicate count='0'/>", "Replicate count must be greater than 0 " + kLine1},
        {"<replicate count='2'><geom/></replicate>", "Sphere size must be positive " + kLine1},
        {"<attach model='' prefix='p'/>", "attach element must have a non-empty 'model' attribute " + kLine1},
        {"<camera mode='targetbodycom'/>", "target should be set when mode is target " + kLine1},
        {"<camera mode='track'/>", ""},
    });
}

// Expected numbers are positions, then velocities. Hinge and slide give 1 and 1, ball 4 and 3,
// free 7 and 6, so a freejoint with a ball gives 7+4=11 and 6+3=9. Replicates multiply through
// nesting: 2*3*4=24 and 2*3*3=18. A frame just passes on the sum of its content.
TEST(CoordinateCounts, FollowTheJointTable) {
    const std::vector<std::tuple<std::string, std::uint64_t, std::uint64_t>> cases = {
        {"<body><joint/></body>", 1, 1},
        {"<body><freejoint/><joint type='ball'/></body>", 11, 9},
        {"<body><joint type='free'/><joint type='slide'/><joint type='hinge'/></body>", 9, 8},
        {"<replicate count='3'><body><joint/></body></replicate>", 3, 3},
        {"<replicate count='2'><replicate count='3'><body><joint type='ball'/></body></replicate></replicate>", 24,
         18},
        {"<frame><body><joint/><body><freejoint/></body></body></frame>", 8, 7},
        {"<replicate count='4'/><attach model='m' prefix='p'/><geom size='1'/>", 0, 0},
    };
    for (const auto& [content, nq, nv] : cases) {
        const Mujoco model = load(in_world(content));
        EXPECT_EQ(model.worldbody.at(0).nqpos(), nq) << content;
        EXPECT_EQ(model.worldbody.at(0).nqvel(), nv) << content;
    }
}

TEST(CoordinateCounts, NestedReplicatesThatOverflowFailNamingTheReplicate) {
    const Mujoco model = load(in_world(
        "<replicate count='1099511627776'>\n<replicate count='1099511627776'><body><joint/></body></replicate>"
        "</replicate>"));
    const TreeNode& outer = model.worldbody.at(0).child_nodes.at(0);
    const TreeNode& inner = std::get<Replicate>(outer).child_nodes.at(0);
    EXPECT_EQ(inner.nqpos(), std::uint64_t{1} << 40);
    // Both counters are called through a member pointer, so positions and velocities must fail in
    // the same way.
    for (auto count : {&TreeNode::nqpos, &TreeNode::nqvel}) {
        try {
            (outer.*count)();
            ADD_FAILURE() << "counted";
        } catch (const ParseError& error) {
            EXPECT_STREQ(error.what(), ("coordinate count overflows 64 bits " + kLine1).c_str());
        }
    }
}

// The recursive walks must stop with a ParseError at the depth limit instead of using up the call
// stack.
TEST(TreeWalks, DeepTreesBuiltByHandFailInsteadOfOverflowing) {
    WorldBody world;
    std::vector<TreeNode>* level = &world.child_nodes;
    // The <= makes one body more than kMaxElementDepth. Each list receives a single element before
    // level moves on to that element's own list, so no list grows later and the pointer stays
    // valid.
    for (std::size_t i = 0; i <= kMaxElementDepth; ++i) {
        Body& body = std::get<Body>(level->emplace_back(Body{}));
        body.joints.emplace_back();
        level = &body.child_nodes;
    }
    const std::string deep = "elements nested deeper than 1000 levels";
    // The message has no location, and a walk that returns normally is recorded as a failure.
    auto expect_deep = [&](auto&& walk) {
        try {
            walk();
            ADD_FAILURE() << "walked";
        } catch (const ParseError& error) {
            EXPECT_EQ(error.what(), deep);
        }
    };
    const DefaultMap defaults;
    // The qualified name selects the version of apply_default that belongs to Body.
    expect_deep([&] { world.Body::apply_default(defaults, std::nullopt); });
    expect_deep([&] { world.validate(); });
    expect_deep([&] { world.nqpos(); });
    expect_deep([&] { world.nqvel(); });
    // The name walk keeps its own stack.
    Mujoco model;
    // The tree is moved away here, so this has to stay after the walks that use world.
    model.worldbody.push_back(std::move(world));
    EXPECT_NO_THROW(model.check_body_names());
}

// Names are compared within one kind, across nesting levels, and joint and freejoint count as the
// same kind. Names inside a replicate are left out, so a body there may share its name with one
// outside. The message gives both locations, the earlier element first.
TEST(BodyNames, UniquePerKindOutsideReplicates) {
    expect_cases({
        {"<body name='a'/><geom name='a' size='1'/><frame name='a'/><site name='a'/>", ""},
        {"<replicate count='2'><body name='a'/></replicate><body name='a'/>", ""},
        {"<body name='a'>\n<joint name='j'/><freejoint name='j'/></body>",
         "Duplicate joint name found: `j`, at line: 2 in: /m/robot.xml and at line: 2 in: /m/robot.xml"},
        {"<frame name='f'/><body><frame name='f'/></body>",
         "Duplicate frame name found: `f`, " + kLine1 + " and " + kLine1},
    });
}

}  // namespace
}  // namespace mjcf
