/*
 * Checks links, bodies, geometries and the hierarchy that holds them, using small trees built in
 * memory. The validation tests compare whole message texts, and some inputs break several rules,
 * so both the wording and the order of the checks are fixed here. The remaining tests cover
 * counting degrees of freedom, walking and searching the link tree, cutting out a sub-tree, and
 * moving a whole hierarchy. Names are repeated within one tree on purpose where the visiting order
 * decides the result.
 */
#include "tarquen_scene_descriptor/multibody/link.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace {

using namespace tarquen_scene_descriptor::multibody;
using tarquen_scene_descriptor::multibody::geom::CollisionMask;
using tarquen_scene_descriptor::multibody::geom::Geometry;

// Takes its children by value, so calls can be nested to write a tree in one expression.
// Everything but the name and children keeps its default.
Link named(std::string name, std::vector<Link> children = {}) {
    Link link;
    link.name = std::move(name);
    link.children = std::move(children);
    return link;
}

Joint joint(JointType type) {
    Joint j;
    j.type_ = type;
    return j;
}

std::vector<std::string> names(const std::vector<const Link*>& links) {
    std::vector<std::string> out;
    // An unnamed link shows up as "?", so it still takes its place in the compared list.
    for (const Link* link : links) out.push_back(link->name.value_or("?"));
    return out;
}

TEST(Link, DegreesOfFreedom) {
    EXPECT_EQ(Link{}.num_dof_pos(), 0u);
    Link link = named("a", {named("b")});
    link.joints.push_back(joint(JointType::Ball));
    link.children[0].joints.push_back(joint(JointType::Slide));
    // A ball joint counts 4 positions (a quaternion) but 3 velocities, and a slide joint counts 1
    // of each. That gives 4 + 1 = 5 here and 3 + 1 = 4 below, with the child's joint included.
    EXPECT_EQ(link.num_dof_pos(), 5u);
    EXPECT_EQ(link.num_dof_vel(), 4u);
}

TEST(Link, IterationIsDepthFirstInListOrder) {
    const Link tree = named("A", {named("B", {named("D")}), named("C")});
    // D comes before C because the whole branch under B is visited before B's sibling.
    EXPECT_EQ(names(tree.iter_links()), (std::vector<std::string>{"A", "B", "D", "C"}));
    // The temporary link lives until the end of the full expression, so the pointers are still
    // valid while names() copies the strings. Storing the pointer list in a variable first would
    // leave it dangling.
    EXPECT_EQ(names(named("A").iter_links()), std::vector<std::string>{"A"});
}

TEST(Body, ValidationTexts) {
    Body floating_with_joint;
    floating_with_joint.free = FreeJoint{};
    floating_with_joint.mocap = true;
    floating_with_joint.link.joints.push_back(Joint{});
    // This body also breaks the mocap rule, being both free and jointed. The expected text shows
    // that the rule for free bodies is checked first.
    EXPECT_EQ(floating_with_joint.validate(), "Free body should not have joints in the base link.");

    Body mocap;
    mocap.mocap = true;
    EXPECT_EQ(mocap.validate(), std::nullopt);
    mocap.link.joints.push_back(Joint{});
    EXPECT_EQ(mocap.validate(), "Mocap body should not be free or have joints in the base link.");
}

TEST(Geometry, ZeroMassWithAuthoredComponents) {
    struct Case {
        std::optional<float> mass;
        bool pos, orientation, diag;
        std::optional<std::string> message;
    };
    const std::string prefix = "zero mass cannot be combined with authored inertial component(s): ";
    // The message lists the components that are set in a fixed order. A mass of -0.0f counts as
    // zero because it compares equal to 0, while NaN and an unset mass do not.
    const Case cases[] = {
        {0.0f, true, false, false, prefix + "pos"},
        {0.0f, true, true, true, prefix + "pos, orientation, diag_inertia"},
        {-0.0f, false, true, false, prefix + "orientation"},
        {0.0f, false, false, false, std::nullopt},
        {2.0f, true, true, true, std::nullopt},
        {NAN, true, true, true, std::nullopt},
        {std::nullopt, true, true, true, std::nullopt},
    };
    for (const Case& c : cases) {
        Geometry geom;
        geom.inertial.mass = c.mass;
        // The value set here is itself zero: what counts is that the optional is present, not what
        // it holds.
        if (c.pos) geom.inertial.pos = Eigen::Vector3f::Zero();
        if (c.orientation) geom.inertial.orientation = Eigen::Quaternionf::Identity();
        if (c.diag) geom.inertial.diag_inertia = Eigen::Vector3f::Ones();
        EXPECT_EQ(geom.validate_inertial(), c.message);
    }
}

TEST(Geometry, CollisionMaskText) {
    // Each mask is written as 32 binary digits, highest bit first: 1 is 31 zeros and a 1, and 3 is
    // 30 zeros and 11.
    EXPECT_EQ(geom::display(CollisionMask{1, 3}),
              "group: " + std::string(31, '0') + "1, \n collide_with: " + std::string(30, '0') + "11");
}

TEST(Hierarchy, ValidationTexts) {
    Hierarchy hierarchy;
    EXPECT_EQ(hierarchy.validate(), std::nullopt);

    Geometry massless;
    massless.inertial.mass = 0.0f;
    massless.inertial.pos = Eigen::Vector3f::Zero();
    hierarchy.bodies.emplace_back().link.children.push_back(named("child"));
    hierarchy.bodies[0].link.children[0].geoms.push_back(massless);
    // The link index counts in depth-first order with the base link as 0, so the first child is 1.
    EXPECT_EQ(hierarchy.validate(),
              "Geometry '<unnamed>' at index 0 on Link 'child' at body index 0, link index 1 inertial validation "
              "failed: zero mass cannot be combined with authored inertial component(s): pos");

    hierarchy.bodies[0].link.children[0].geoms.clear();
    hierarchy.geoms.push_back(Geometry{});
    massless.name = "floor";
    // The plain geometry at index 0 is valid, so the message has to give index 1.
    hierarchy.geoms.push_back(massless);
    EXPECT_EQ(hierarchy.validate(),
              "World Geometry 'floor' at index 1 inertial validation failed: zero mass cannot be combined with authored "
              "inertial component(s): pos");

    Body& floating = hierarchy.bodies.emplace_back();
    floating.free = FreeJoint{};
    floating.link.joints.push_back(Joint{});
    // The faulty world geometry "floor" is still present, so this message shows that bodies are
    // checked before world geometries.
    EXPECT_EQ(hierarchy.validate(),
              "Body at index 1 validation failed: Free body should not have joints in the base link.");
}

TEST(Hierarchy, SearchesAndSubTrees) {
    Hierarchy hierarchy;
    // Three links are called "arm": one under "x", one directly under "base", and one as the base
    // of the second body.
    hierarchy.bodies.push_back(Body{named("base", {named("x", {named("arm")}), named("arm")}), true, FreeJoint{"root", 0, 0}});
    hierarchy.bodies.push_back(Body{named("arm"), false, std::nullopt});
    hierarchy.geoms.push_back(Geometry{});

    const Link* found = hierarchy.find_link("arm");
    // Comparing addresses tells the three apart. The one under "x" is found, although it lies
    // deeper than its namesake, because the search goes depth-first.
    EXPECT_EQ(found, &hierarchy.bodies[0].link.children[0].children[0]);
    EXPECT_EQ(hierarchy.find_link("none"), nullptr);
    EXPECT_EQ(Hierarchy{}.find_link("arm"), nullptr);

    const auto whole = hierarchy.get_sub("base");
    // ASSERT stops the test here, since the lines below dereference the optional.
    ASSERT_TRUE(whole);
    EXPECT_TRUE(whole->bodies[0].mocap);
    EXPECT_TRUE(whole->bodies[0].free);
    EXPECT_TRUE(whole->geoms.empty());
    const auto inner = hierarchy.get_sub("x");
    ASSERT_TRUE(inner);
    // The mocap flag and free joint belong to the body, so they go along only when the base link
    // is the one asked for. A sub-tree cut at an inner link starts as a plain body.
    EXPECT_FALSE(inner->bodies[0].mocap);
    EXPECT_FALSE(inner->bodies[0].free);
    EXPECT_EQ(inner->bodies[0].link.children.size(), 1u);
    EXPECT_FALSE(hierarchy.get_sub("none"));
}

TEST(Hierarchy, TransformMovesBaseLinksAndWorldItems) {
    Hierarchy hierarchy;
    Link base = named("base", {named("child")});
    base.local_translation = {1, 0, 0};
    base.children[0].local_translation = {1, 0, 0};
    hierarchy.bodies.push_back(Body{base, false, std::nullopt});
    hierarchy.geoms.push_back(Geometry{});
    hierarchy.cameras.emplace_back().position = {1, 0, 0};

    const Eigen::Quaternionf quarter(Eigen::AngleAxisf(std::numbers::pi_v<float> / 2, Eigen::Vector3f::UnitZ()));
    hierarchy.apply_transform(quarter, Eigen::Vector3f(0, 0, 1));
    // Rotation comes before translation: (1, 0, 0) turns to (0, 1, 0), then moves up to (0, 1, 1).
    // The other order would give (0, 1, 1) only by chance of the axis, but the world geometry
    // below must end exactly at the offset.
    EXPECT_TRUE(hierarchy.bodies[0].link.local_translation.isApprox(Eigen::Vector3f(0, 1, 1), 1e-6f));
    EXPECT_TRUE(hierarchy.bodies[0].link.local_rotation.coeffs().isApprox(quarter.coeffs()));
    // A child's pose is relative to its parent, so it moves with the base link. Transforming it as
    // well would apply the motion twice.
    EXPECT_EQ(hierarchy.bodies[0].link.children[0].local_translation, Eigen::Vector3f(1, 0, 0));
    EXPECT_EQ(hierarchy.geoms[0].position, Eigen::Vector3f(0, 0, 1));
    EXPECT_TRUE(hierarchy.cameras[0].position.isApprox(Eigen::Vector3f(0, 1, 1), 1e-6f));
}

}  // namespace
