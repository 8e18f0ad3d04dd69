/*
 * Merges one world into another and checks which side wins for each part. The two builders fill
 * the same parts with different values, marked r_ and o_, so the origin of every surviving value
 * can be told. Lists are appended, simulation options are only filled where the receiver has none,
 * and the remaining settings stay the receiver's. Checks come before any change, so a refused
 * merge must leave the receiver as it was.
 */
#include "world_builders.hpp"

#include <gtest/gtest.h>

namespace {

using namespace world_builders;

std::vector<std::string> base_names(const World& world) {
    std::vector<std::string> out;
    // An unnamed base link shows as "?", so it still takes its place in the list and the count
    // stays right.
    for (const Body& body : world.hierarchy.bodies) out.push_back(body.link.name.value_or("?"));
    return out;
}

World receiver() {
    World w = world_of("receiver", {link("r_base")});
    w.hierarchy.geoms.push_back(geometry("r_floor"));
    w.hierarchy.cameras.push_back(a_camera("r_cam"));
    w.collision_ignores.link_pairs.push_back({"r1", "r2"});
    w.simulate_option.timestep = 0.002f;
    // Both worlds set this optional value, 0.5 here and 9.0 in the other, to show that a value
    // already present is not overwritten. Gravity is set only in the other world, which covers the
    // opposite case.
    w.simulate_option.override_contact_margin = 0.5f;
    w.free_camera.fovy = 30.0f;
    w.statistic.center = std::array<float, 3>{1.0f, 2.0f, 3.0f};
    w.keyframes.push_back(a_keyframe("r_key"));
    w.actuators.emplace_back().name = "r_motor";
    w.sensors.joint.push_back({"r_sensor", "r_joint", sensor::JointSensorType::JointPos});
    w.compile_options.shape_fit = others::ShapeFit::Aabb;
    w.source_path = "/scenes/receiver.json";
    return w;
}

World incoming() {
    World w = world_of("incoming", {link("o_base")});
    w.hierarchy.geoms.push_back(geometry("o_floor"));
    w.hierarchy.sites.push_back(a_site("o_site"));
    w.collision_ignores.link_pairs.push_back({"o1", "o2"});
    w.simulate_option.timestep = 0.1f;
    w.simulate_option.gravity = std::array<float, 3>{0.0f, 0.0f, -1.0f};
    w.simulate_option.override_contact_margin = 9.0f;
    // The receiver leaves this field at its default, so the test can tell a default from an unset
    // value.
    w.simulate_option.constraint_solver_iterations = 7;
    w.free_camera.fovy = 90.0f;
    w.statistic.extent = std::array<float, 3>{5.0f, 5.0f, 5.0f};
    w.keyframes.push_back(a_keyframe("o_key"));
    w.actuators.emplace_back().name = "o_motor";
    w.sensors.joint.push_back({"o_sensor", "o_joint", sensor::JointSensorType::JointVel});
    w.equality_constraint_set.joints.emplace_back().joint_a = "o_joint";
    w.tendon_set.joint_tendons.emplace_back().name = "o_tendon";
    w.extension.plugins["p"] = {"p", {}};
    w.source_path = "/robots/incoming.json";
    return w;
}

TEST(WorldMerge, ListsAppendAndTheReceiverKeepsItsOwnSettings) {
    World world = receiver();
    world.merge(incoming());
    EXPECT_EQ(base_names(world), (std::vector<std::string>{"r_base", "o_base"}));
    // The receiver's entries come first and keep their indices; the incoming ones follow.
    ASSERT_EQ(world.hierarchy.geoms.size(), 2u);
    EXPECT_EQ(world.hierarchy.geoms[1].name, "o_floor");
    EXPECT_EQ(world.hierarchy.cameras.size(), 1u);
    EXPECT_EQ(world.hierarchy.sites.size(), 1u);
    EXPECT_EQ(world.collision_ignores.link_pairs,
              (std::vector<std::array<std::string, 2>>{{"r1", "r2"}, {"o1", "o2"}}));
    ASSERT_EQ(world.actuators.size(), 2u);
    EXPECT_EQ(world.actuators[1].name, "o_motor");
    ASSERT_EQ(world.sensors.joint.size(), 2u);
    EXPECT_EQ(world.sensors.joint[1].name, "o_sensor");
    EXPECT_EQ(world.equality_constraint_set.joints.size(), 1u);
    EXPECT_EQ(world.tendon_set.joint_tendons.size(), 1u);
    // Options: plain values and set optional values stay, unset ones are filled.
    EXPECT_EQ(world.simulate_option.timestep, 0.002f);
    // The receiver never set this, yet its default of 100 beats the incoming 7: a plain field has
    // no unset state, so it cannot be filled the way an empty optional is.
    EXPECT_EQ(world.simulate_option.constraint_solver_iterations, 100u);
    EXPECT_EQ(world.simulate_option.override_contact_margin, 0.5f);
    EXPECT_EQ(world.simulate_option.gravity, (std::array<float, 3>{0.0f, 0.0f, -1.0f}));
    // Everything else of the other world is dropped.
    EXPECT_EQ(world.name, "receiver");
    EXPECT_EQ(world.free_camera.fovy, 30.0f);
    // Unlike the simulation options, the statistic is not filled field by field: the incoming
    // extent of 5 is lost although the receiver has none.
    EXPECT_EQ(world.statistic, (others::SceneStatistic{std::nullopt, std::array<float, 3>{1.0f, 2.0f, 3.0f}}));
    ASSERT_EQ(world.keyframes.size(), 1u);
    EXPECT_EQ(world.keyframes[0].name, "r_key");
    EXPECT_TRUE(world.extension.plugins.empty());
    EXPECT_EQ(world.compile_options.shape_fit, others::ShapeFit::Aabb);
    EXPECT_EQ(world.source_path, std::filesystem::path("/scenes/receiver.json"));
}

TEST(WorldMerge, FailedChecksLeaveTheReceiverUnchanged) {
    World world = receiver();
    World other = incoming();
    // Gives both worlds a base link of the same name, which the check on the combined names has to
    // refuse.
    other.hierarchy.bodies[0].link.name = "r_base";
    EXPECT_EQ(failure_of([&] { world.merge(std::move(other)); }),
              "Duplicate link name found: `r_base`, previous occurrence in 'root'");
    // Bodies, geoms, ignored pairs and options are each looked at, because a merge that failed
    // halfway could have changed some of them. Gravity still being unset shows that the options
    // were not filled early.
    EXPECT_EQ(base_names(world), std::vector<std::string>{"r_base"});
    EXPECT_EQ(world.hierarchy.geoms.size(), 1u);
    EXPECT_EQ(world.collision_ignores.link_pairs.size(), 1u);
    EXPECT_EQ(world.simulate_option.gravity, std::nullopt);
}

TEST(WorldMerge, ChecksRunOnAnEmptyOtherWorld) {
    // The clash lies within the receiver alone. Merging an empty world still reports it, so there
    // is no shortcut for having nothing to add.
    World world = world_of("w", {link("a"), link("a")});
    EXPECT_EQ(failure_of([&] { world.merge(World{}); }), "Duplicate link name found: `a`, previous occurrence in 'root'");

    World floating_with_joint = world_of("w", {link("a")});
    Body& body = floating_with_joint.hierarchy.bodies[0];
    body.free = FreeJoint{};
    // A free joint already moves the base link, so a further joint on that link is refused. The
    // same joint on a body without a free joint is what chain-like worlds use.
    body.link.joints.push_back(joint("j"));
    EXPECT_EQ(failure_of([&] { floating_with_joint.merge(World{}); }),
              "Body at index 0 validation failed: Free body should not have joints in the base link.");
}

}  // namespace
