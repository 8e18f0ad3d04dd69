/*
 * Cuts the sub-tree under a named link out of a small world and checks what the resulting world
 * holds. Most tests start from chain(), whose three joints take different numbers of position and
 * velocity entries, so a wrong offset into a keyframe shows up in the values. The cut has to agree
 * with itself across records: a dropped joint removes its tendon, the tendon removes its actuator,
 * and the actuator removes its ctrl entry from the keyframes. The failure cases look at the
 * message of the thrown error.
 */
#include "tarquen_scene_descriptor/tools/sub_world.hpp"

#include "world_builders.hpp"

#include <gtest/gtest.h>

namespace {

using namespace world_builders;
using tarquen_scene_descriptor::tools::sub_world::gen_sub_world;

// The time is fixed at a value other than zero so that a test can see it survive the cut.
keyframe::Keyframe state(std::string name, std::vector<float> pos, std::vector<float> vel, std::vector<float> ctrl = {}) {
    keyframe::Keyframe made = a_keyframe(std::move(name));
    made.time = 1.5f;
    made.dof_pos = std::move(pos);
    made.dof_vel = std::move(vel);
    made.ctrl = std::move(ctrl);
    return made;
}

/// One fixed body: a (revolute) carries b (ball) carries c (slide).
World chain() {
    // Built from the leaf up, because each link is moved into its parent's child list: c needs its
    // joint before that move, as the local variable is spent afterwards.
    Link c = link("c");
    c.joints.push_back(joint("jc", JointType::Slide));
    Link b = link("b", {std::move(c)});
    b.joints.push_back(joint("jb", JointType::Ball));
    b.local_translation = Eigen::Vector3f(0.0f, 0.0f, 0.5f);
    b.geoms.push_back(geometry("gb"));
    Link a = link("a", {std::move(b)});
    a.joints.push_back(joint("ja", JointType::Revolute));
    World world = world_of("w", {std::move(a)});
    world.hierarchy.geoms.push_back(geometry("floor"));
    world.collision_ignores.link_pairs = {{"b", "c"}, {"a", "b"}};
    world.simulate_option.timestep = 0.5f;
    world.source_path = "/scenes/chain.json";
    // Positions need 1 + 4 + 1 = 6 entries and velocities 1 + 3 + 1 = 5, since a ball joint has
    // four position but three velocity entries. Each position equals its index and each velocity
    // is 10 plus its index, so a slice tells where it was taken from.
    world.keyframes = {state("k", {0, 1, 2, 3, 4, 5}, {10, 11, 12, 13, 14}), state("only_ctrl", {}, {}, {7})};
    return world;
}

TEST(SubWorld, BallLinkOfAChain) {
    const World source = chain();
    const World sub = gen_sub_world(source, "b");

    ASSERT_EQ(sub.hierarchy.bodies.size(), 1u);
    const Body& body = sub.hierarchy.bodies[0];
    EXPECT_EQ(body.link.name, "b");
    EXPECT_EQ(body.link.num_dof_pos(), 5u);
    EXPECT_EQ(body.link.num_dof_vel(), 4u);
    EXPECT_FALSE(body.free);
    EXPECT_FALSE(body.mocap);
    // The link keeps its offset from its former parent a, although a is no longer there; it is not
    // reset to the origin.
    EXPECT_EQ(body.link.local_translation, Eigen::Vector3f(0.0f, 0.0f, 0.5f));
    EXPECT_TRUE(sub.hierarchy.geoms.empty());

    // Offsets 1 and 1 (joint a), counts 5 and 4 (ball b, slide c).
    ASSERT_EQ(sub.keyframes.size(), 1u);
    // Only "k" is left. The world has no actuators, so the cut leaves "only_ctrl" without any
    // entry and it is dropped.
    EXPECT_EQ(sub.keyframes[0].name, "k");
    EXPECT_EQ(sub.keyframes[0].time, 1.5f);
    EXPECT_EQ(sub.keyframes[0].dof_pos, (std::vector<float>{1, 2, 3, 4, 5}));
    EXPECT_EQ(sub.keyframes[0].dof_vel, (std::vector<float>{11, 12, 13, 14}));
    EXPECT_TRUE(sub.keyframes[0].ctrl.empty());

    // The pair {"a", "b"} goes because one of its links lies outside the cut; both must be inside.
    EXPECT_EQ(sub.collision_ignores.link_pairs, (std::vector<std::array<std::string, 2>>{{"b", "c"}}));
    EXPECT_EQ(sub.name, "w");
    EXPECT_EQ(sub.source_path, source.source_path);
    // The source's timestep of 0.5 is not taken over: the options are back at their defaults,
    // while the name and the source path are kept.
    EXPECT_EQ(sub.simulate_option, physics::SimulateOption{});
    EXPECT_EQ(source.keyframes.size(), 2u);
}

TEST(SubWorld, ABallJointBeforeTheLinkCountsFourAndThree) {
    // Offsets 1 + 4 and 1 + 3 (joints a and b), counts 1 and 1 (slide c).
    const World sub = gen_sub_world(chain(), "c");
    ASSERT_EQ(sub.keyframes.size(), 1u);
    // Skipping 5 positions leaves index 5, whose value is 5; skipping 4 velocities leaves index 4,
    // whose value is 14.
    EXPECT_EQ(sub.keyframes[0].dof_pos, std::vector<float>{5});
    EXPECT_EQ(sub.keyframes[0].dof_vel, std::vector<float>{14});
}

TEST(SubWorld, BaseLinkOfAFloatingBodyKeepsTheWholeBody) {
    World source = world_of("w", {link("x"), link("base", {link("tip")})});
    // The free joint belongs to the body and not to a link, so it can only follow when the cut
    // starts at the base link. The body sits at index 1 so that the lookup has to go past "x".
    source.hierarchy.bodies[1].free = FreeJoint{"float", 0.0f, 0.0f};
    const World sub = gen_sub_world(source, "base");
    ASSERT_EQ(sub.hierarchy.bodies.size(), 1u);
    EXPECT_EQ(sub.hierarchy.bodies[0].free, (FreeJoint{"float", 0.0f, 0.0f}));
    EXPECT_EQ(sub.hierarchy.bodies[0].link.children.size(), 1u);
}

TEST(SubWorld, RecordsReferringOnlyToTheSubTreeComeAlong) {
    World source = chain();
    source.hierarchy.bodies[0].link.children[0].sites.push_back(a_site("sb"));
    const auto tendon_over = [](std::string name, std::vector<std::string> joints) {
        tendon::JointTendon made;
        made.name = std::move(name);
        for (std::string& each : joints) made.joints.push_back({std::move(each), 1.0f});
        return made;
    };
    // Cut at b, "across" is lost because ja belongs to a. "empty" names no joint at all, so
    // nothing in it points outside and it stays.
    source.tendon_set.joint_tendons = {tendon_over("across", {"ja", "jb"}), tendon_over("inside", {"jb", "jc"}),
                                       tendon_over("empty", {})};
    const auto driving = [](actuator::ActuatorTarget target) {
        actuator::Actuator made;
        made.target = std::move(target);
        return made;
    };
    using Target = actuator::ActuatorTarget;
    // Indices 1, 3 and 4 survive. Index 0 drives the outside joint ja, and index 2 drives
    // "across", whose own loss must be known before the actuators are chosen.
    source.actuators = {driving({Target::Joint{"ja"}}), driving({Target::Tendon{"inside"}}),
                        driving({Target::Tendon{"across"}}), driving({Target::Link{"c"}}),
                        driving({Target::FloatingBase{"jb"}})};
    // Each ctrl value equals the index of its actuator, so the kept values {1, 3, 4} show that
    // entries are picked one by one and not as a range.
    source.keyframes = {state("ctrl", {}, {}, {0, 1, 2, 3, 4})};

    using Weld = constraint::WeldConstraintType;
    using Connect = constraint::ConnectConstraintType;
    constraint::EqualityConstraintSet& equalities = source.equality_constraint_set;
    // This weld is dropped for link a; the next one stays because site sb hangs on b.
    equalities.welds.emplace_back().weld_type = {Weld::LinkAnchor{.link_a = "b", .link_b = "a", .relative_pose = std::nullopt}};
    equalities.welds.emplace_back().weld_type = {Weld::SitePair{.site_a = "sb", .site_b = "sb"}};
    // An absent second link does not count as a reference to the outside, so this connect
    // constraint is kept.
    equalities.connects.emplace_back().connect_type = {Connect::LinkAnchor{.link_a = "c", .link_b = std::nullopt}};
    equalities.joints.emplace_back().joint_a = "jb";
    // One outside joint is enough to drop the constraint, even though joint_a is inside.
    equalities.joints.back().joint_b = "ja";

    sensor::FrameSensor outside_reference;
    outside_reference.object_type = {sensor::ObjectType::Site{"sb"}};
    outside_reference.ref_frame = {sensor::FrameSensorRef::Object{{sensor::ObjectType::Link{"a"}}}};
    sensor::FrameSensor outside_object;
    outside_object.object_type = {sensor::ObjectType::Geom{"floor"}};
    source.sensors.frame = {outside_reference, outside_object};
    source.sensors.joint = {{std::nullopt, "ja", sensor::JointSensorType::JointPos}, {"kept", "jc", sensor::JointSensorType::JointPos}};
    source.sensors.contact.emplace_back().match_ = {sensor::ContactMatch::LinkPair{"b", "c"}};
    // Dropped although gb is on b, because "floor" belongs to the world and not to the sub-tree.
    source.sensors.contact.emplace_back().match_ = {sensor::ContactMatch::GeomPair{"gb", "floor"}};

    const World sub = gen_sub_world(source, "b");
    ASSERT_EQ(sub.tendon_set.joint_tendons.size(), 2u);
    EXPECT_EQ(sub.tendon_set.joint_tendons[0].name, "inside");
    EXPECT_EQ(sub.tendon_set.joint_tendons[1].name, "empty");
    EXPECT_EQ(sub.actuators, (std::vector<actuator::Actuator>{source.actuators[1], source.actuators[3], source.actuators[4]}));
    ASSERT_EQ(sub.keyframes.size(), 1u);
    EXPECT_EQ(sub.keyframes[0].ctrl, (std::vector<float>{1, 3, 4}));
    EXPECT_EQ(sub.equality_constraint_set.welds, std::vector{equalities.welds[1]});
    EXPECT_EQ(sub.equality_constraint_set.connects, equalities.connects);
    EXPECT_TRUE(sub.equality_constraint_set.joints.empty());
    // The object alone decides for a frame sensor: this one comes along unchanged, with its
    // reference frame still naming link a, while the one measuring "floor" is dropped.
    EXPECT_EQ(sub.sensors.frame, std::vector{outside_reference});
    EXPECT_EQ(sub.sensors.joint, std::vector{source.sensors.joint[1]});
    EXPECT_EQ(sub.sensors.contact, std::vector{source.sensors.contact[0]});
}

TEST(SubWorld, Failures) {
    EXPECT_EQ(failure_of([] { gen_sub_world(chain(), "x"); }), "Link 'x' not found in the world w");
    World short_keyframe = chain();
    // Five positions remain, but joint a's 1 plus the 5 of b and c make 6. The length is checked
    // up front and reported, not padded or read past the end.
    short_keyframe.keyframes[0].dof_pos.pop_back();
    EXPECT_EQ(failure_of([&] { gen_sub_world(short_keyframe, "b"); }),
              "Keyframe at index 0 cannot be cut for link 'b': dof_pos has 5 entries, 6 needed");
}

}  // namespace
