/*
 * Builds small link trees through LowPhySceneBuilder and compares the resulting scene tables with
 * indices worked out by hand. Links go in parent first, and adding one also fills the joint,
 * limit, spring and damping lists, which several tests read straight from builder.scene().
 * Articulations and the DOF-to-link table are separate passes over the links added so far, and
 * finish() hands over the scene with the inertias, armatures and friction losses kept beside it.
 * SubtreeModel and Articulation are then built from those results, including with broken input.
 * Rejected input must leave the scene equal to a copy taken before the call.
 */
#include "rararerud_core/model/scene_builder.hpp"
#include "rararerud_core/model/subtree.hpp"

#include "test_support/panic.hpp"
#include "scene_fixtures.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

using namespace scene_fixtures;
using rararerud_core::IndexError;
using rararerud_core::kNoIndex;
using rararerud_core::model::collider::Collider;
using rararerud_core::model::collider::ColliderParent;
using rararerud_core::model::collider::PhysMaterial;
using rararerud_core::model::scene::LowPhyScene;

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
using Ranges = std::vector<std::pair<std::uint64_t, std::uint64_t>>;

// Material 0 is in range only after a material has been added, so a test that expects the collider
// to be accepted has to add one first. The mask is non-zero because add_collider refuses a mask
// whose words are all zero.
Collider collider_on(ColliderParent parent, std::uint64_t material = 0) {
    Collider c;
    c.shape = {rararerud_core::model::collider::Shape::Sphere{0.1f}};
    c.parent = parent;
    c.material_index = material;
    c.mask = {1, 1};
    return c;
}

}  // namespace

// A new builder already holds the world as link 0, without parent or joint. Both passes must
// therefore cope with a scene of zero DOFs, and the world still gets a kNoIndex entry so that
// link_to_articulation keeps one entry per link.
TEST(SceneBuilder, WorldOnly) {
    sb::LowPhySceneBuilder builder(2);
    builder.compute_articulations();
    builder.compute_dof_to_link();
    const auto built = std::move(builder).finish();
    const LowPhyScene& s = built.scene;
    ASSERT_EQ(s.links.size(), 1u);
    EXPECT_FALSE(s.links[0].parent);
    EXPECT_EQ(s.links[0].joint, kNoIndex);
    EXPECT_FALSE(s.links[0].is_virtual);
    EXPECT_TRUE(s.joints.joints.empty());
    EXPECT_TRUE(s.articulations.articulations.empty());
    EXPECT_EQ(s.articulations.link_to_articulation, std::vector<std::uint64_t>{kNoIndex});
    EXPECT_EQ(s.num_dof_pos, 0u);
    EXPECT_EQ(s.num_dof_vel, 0u);
    EXPECT_TRUE(s.dof_to_link.empty());
    // Inertias run parallel to the links, so the world has a zero entry at index 0. Without it the
    // inertia of each later link would sit one place too low.
    EXPECT_EQ(built.link_inertias.inertias.size(), 1u);
    EXPECT_EQ(built.link_inertias.inertias[0], RigidBodyInertia::zero());
}

// The free body takes two links: virtual link 1 carries the translation joint, link 2 the ball
// joint and the mass. With the hinge this makes 3 + 4 + 1 = 8 positions but 3 + 3 + 1 = 7
// velocities.
TEST(SceneBuilder, FloatingBodyWithHingeChild) {
    const auto built = floating_with_hinge().finish();
    const LowPhyScene& s = built.scene;
    ASSERT_EQ(s.links.size(), 4u);
    EXPECT_TRUE(s.links[1].is_virtual);
    EXPECT_FALSE(s.links[2].is_virtual);
    EXPECT_EQ(s.links[0].children, std::vector<std::uint64_t>{1});
    EXPECT_EQ(s.links[2].children, std::vector<std::uint64_t>{3});
    EXPECT_EQ(s.num_dof_pos, 8u);
    EXPECT_EQ(s.num_dof_vel, 7u);
    // Floating base: x, y, z then the quaternion; linear DOFs then angular.
    EXPECT_EQ(s.joints.joints[1].dof_pos_index, 3u);
    EXPECT_EQ(s.joints.joints[1].dof_vel_index, 3u);
    // The ball joint uses four positions but three velocities, so the hinge sits at position 3 + 4
    // = 7 while its velocity DOF is 3 + 3 = 6. Past a ball joint the two kinds of index are not
    // interchangeable.
    EXPECT_EQ(s.joints.joints[2].dof_pos_index, 7u);
    EXPECT_EQ(s.joints.joints[2].link, 3u);

    ASSERT_EQ(s.articulations.articulations.size(), 1u);
    const auto& a = s.articulations.articulations[0];
    // An entry names the previous DOF on the way to the root, with -1 at the root. DOFs of one
    // joint are chained as well: 1 follows 0 inside the translation, and hinge DOF 6 hangs from 5,
    // the last ball DOF.
    EXPECT_EQ(a.dof_parents, (std::vector<std::int64_t>{-1, 0, 1, 2, 3, 4, 5}));
    // Half-open ranges, one per link counted from link_start, so entry 0 belongs to link 1. Link 2
    // owns DOFs 3, 4 and 5, written {3, 6}.
    EXPECT_EQ(a.link_dof_ranges, (Ranges{{0, 3}, {3, 6}, {6, 7}}));
    EXPECT_EQ(a.link_start, 1u);
    EXPECT_EQ(a.num_link, 3u);
    EXPECT_EQ(a.joint_start, 0u);
    EXPECT_EQ(a.num_joint, 3u);
    EXPECT_EQ(a.dof_start, 0u);
    EXPECT_EQ(a.num_dof, 7u);
    EXPECT_EQ(a.mass_matrix_offset, 0u);
    // The mass matrix is stored as a full square block: 7 DOFs need 7 * 7 = 49 entries.
    EXPECT_EQ(s.articulations.mass_matrix_size, 49u);
    EXPECT_EQ(s.articulations.link_to_articulation, (std::vector<std::uint64_t>{kNoIndex, 0, 0, 0}));
    EXPECT_EQ(s.dof_to_link, (std::vector<std::uint64_t>{1, 1, 1, 2, 2, 2, 3}));

    // Motion axes: translation linear units, ball angular units, hinge its axis (z).
    const std::vector<float> expected_axes = {
        0, 0, 0, 1, 0, 0,  0, 0, 0, 0, 1, 0,  0, 0, 0, 0, 0, 1,
        1, 0, 0, 0, 0, 0,  0, 1, 0, 0, 0, 0,  0, 0, 1, 0, 0, 0,
        0, 0, 1, 0, 0, 0};
    // The list is flat with six floats per DOF, the angular three before the linear three, so 7
    // DOFs give 42 values. The x translation of DOF 0 is therefore the fourth float.
    EXPECT_EQ(s.local_dof_axes, expected_axes);
}

// Branches: link 2 and link 3 both hang from link 1, link 4 from link 2.
TEST(SceneBuilder, BranchingTreeDofParentsAndSubtreeMasses) {
    sb::LowPhySceneBuilder builder(2);
    builder.add_link(link(0, joint::kHinge, mass(1.0f)));
    builder.add_link(link(1, joint::kSlide, mass(2.0f)));
    builder.add_link(link(1, joint::kBall, mass(3.0f)));
    builder.add_link(link(2, joint::kHinge, mass(4.0f)));
    builder.compute_articulations();
    builder.compute_dof_to_link();
    const auto built = std::move(builder).finish();
    const auto& a = built.scene.articulations.articulations.at(0);
    // Links 2 and 3 both continue from link 1's only DOF, so DOFs 1 and 2 share parent 0. Link 4
    // was added last but hangs from link 2, so DOF 5 has parent 1 and not its neighbour 4.
    EXPECT_EQ(a.dof_parents, (std::vector<std::int64_t>{-1, 0, 0, 2, 3, 1}));
    EXPECT_EQ(a.link_dof_ranges, (Ranges{{0, 1}, {1, 2}, {2, 5}, {5, 6}}));
    EXPECT_EQ(built.scene.dof_to_link, (std::vector<std::uint64_t>{1, 2, 3, 3, 3, 4}));

    const rararerud_core::model::subtree::SubtreeModel subtree(built.scene, built.link_inertias);
    // A link's entry is its own mass plus those of its children's subtrees: link 2 has 2 + 4 = 6,
    // link 1 has 1 + 6 + 3 = 10, and the massless world repeats 10.
    EXPECT_EQ(subtree.subtree_masses, (std::vector<float>{10.0f, 10.0f, 6.0f, 3.0f, 4.0f}));
}

TEST(SceneBuilder, SubtreeMassOfWorldIsTotalAndVirtualLinksWeighNothing) {
    const auto built = floating_with_hinge().finish();
    const rararerud_core::model::subtree::SubtreeModel subtree(built.scene, built.link_inertias);
    // Links 0 to 2 all carry the body's 2.0 plus the hinge child's 0.5. Virtual link 1 adds
    // nothing of its own, otherwise the body would be counted twice.
    EXPECT_EQ(subtree.subtree_masses, (std::vector<float>{2.5f, 2.5f, 2.5f, 0.5f}));
    EXPECT_EQ(built.link_inertias.inertias[1].mass, 0.0f);

    // One inertia for four links: the lists must match in length, since inertias are looked up by
    // link index.
    rararerud_core::model::link::LinkInertias too_few{{RigidBodyInertia::zero()}};
    EXPECT_THROW(rararerud_core::model::subtree::SubtreeModel(built.scene, too_few), IndexError);

    LowPhyScene stray_parent = built.scene;
    // The links end at index 3, so parent 4 is the first index past the end.
    stray_parent.links[3].parent = 4;
    EXPECT_THROW(rararerud_core::model::subtree::SubtreeModel(stray_parent, built.link_inertias), IndexError);
    // A missing parent is legal for the world alone. On another link it counts as a broken
    // invariant, reported by a panic instead of an IndexError.
    stray_parent.links[3].parent.reset();
    EXPECT_EQ(test_support::panic_message(
                  [&] { rararerud_core::model::subtree::SubtreeModel(stray_parent, built.link_inertias); }),
              "parent must exist");
}

TEST(SceneBuilder, TwoBodiesGiveTwoArticulationsWithOffsetBlocks) {
    sb::LowPhySceneBuilder builder(2);
    builder.add_link(link(0, joint::kHinge, mass(1.0f)));
    builder.add_link(link(1, joint::kSlide, mass(1.0f)));
    add_free_body(builder, mass(1.0f));
    builder.compute_articulations();
    const auto& set = builder.scene().articulations;
    ASSERT_EQ(set.articulations.size(), 2u);
    // The world, hinge and slide fill links 0 to 2, joints 0 and 1 and DOFs 0 and 1, so the free
    // body starts at link 3, joint 2 and DOF 2.
    EXPECT_EQ(set.articulations[1].link_start, 3u);
    EXPECT_EQ(set.articulations[1].joint_start, 2u);
    EXPECT_EQ(set.articulations[1].dof_start, 2u);
    // Mass matrix blocks lie back to back. The first body's 2 DOFs take 2 * 2 = 4 entries, so the
    // free body's 6 * 6 = 36 begin at offset 4.
    EXPECT_EQ(set.articulations[1].mass_matrix_offset, 4u);
    EXPECT_EQ(set.mass_matrix_size, 4u + 36u);
    EXPECT_EQ(set.link_to_articulation, (std::vector<std::uint64_t>{kNoIndex, 0, 0, 1, 1}));
}

TEST(SceneBuilder, LimitsByJointKindAndRange) {
    struct Case {
        std::uint8_t kind;
        float lower, upper;
        bool dof_limit, spherical_limit;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // For a hinge or slide one finite end is enough to create a limit, and the infinite end is
    // stored as given. NaN at both ends creates none. A ball joint takes its single limit value
    // from the upper end, and a translation joint gets no limit even from a finite range.
    const Case cases[] = {
        {joint::kHinge, -kInf, 0.5f, true, false},      {joint::kHinge, -kInf, kInf, false, false},
        {joint::kSlide, -1.0f, 1.0f, true, false},      {joint::kHinge, nan, nan, false, false},
        {joint::kBall, -kInf, 1.0f, false, true},       {joint::kBall, -kInf, kInf, false, false},
        {joint::kTranslation, -1.0f, 1.0f, false, false},
    };
    for (const Case& c : cases) {
        sb::LowPhySceneBuilder builder(2);
        builder.add_link(link(0, joint::kHinge, mass(1.0f)));  // shifts the DOF counters
        auto desc = link(1, c.kind, mass(1.0f));
        desc.limit_range = {c.lower, c.upper};
        builder.add_link(desc);
        const auto& s = builder.scene();
        const auto& j = s.joints.joints[1];
        SCOPED_TRACE(::testing::Message() << "kind " << int(c.kind) << " range " << c.lower << ", " << c.upper);
        EXPECT_EQ(s.dof_constraints.dof_limits.size(), c.dof_limit ? 1u : 0u);
        EXPECT_EQ(s.dof_constraints.spherical_limits.size(), c.spherical_limit ? 1u : 0u);
        // limit_index counts within the list that matches the joint's kind, so the first entry of
        // either list is 0. It means nothing without knowing which list applies.
        EXPECT_EQ(j.limit_index, c.dof_limit || c.spherical_limit ? 0u : kNoIndex);
        if (c.dof_limit) {
            const auto& l = s.dof_constraints.dof_limits[0];
            // The leading hinge owns index 0, so the joint under test must report 1. Without that
            // hinge a forgotten index of 0 would look right.
            EXPECT_EQ(l.dof_pos_index, 1u);
            EXPECT_EQ(l.dof_vel_index, 1u);
            EXPECT_EQ(l.lower, c.lower);
            EXPECT_EQ(l.upper, c.upper);
        }
        if (c.spherical_limit) {
            EXPECT_EQ(s.dof_constraints.spherical_limits[0].limit, 1.0f);
        }
    }
}

TEST(SceneBuilder, SpringModesRouteDamping) {
    struct Case {
        std::uint8_t kind;
        std::uint8_t mode;
        float damping;
        float acc_damping, force_damping;
        std::size_t springs;
        bool has_acc_damping;
    };
    // Mode 1 sends the damping to the acceleration list, mode 0 to the force list, and mode 2
    // drops both damping and spring. A negative damping is stored as 0 in either mode while the
    // spring itself stays, and it does not set has_acc_damping.
    const Case cases[] = {
        {joint::kSlide, 1, 3.0f, 3.0f, 0.0f, 1, true},
        {joint::kSlide, 0, 3.0f, 0.0f, 3.0f, 1, false},
        {joint::kHinge, 1, -2.0f, 0.0f, 0.0f, 1, false},
        {joint::kHinge, 0, -2.0f, 0.0f, 0.0f, 1, false},
        {joint::kHinge, 2, 3.0f, 0.0f, 0.0f, 0, false},
    };
    for (const Case& c : cases) {
        sb::LowPhySceneBuilder builder(2);
        auto desc = link(0, c.kind, mass(1.0f));
        desc.spring = sb::SpringDesc{10.0f, c.damping, 0.25f, c.mode};
        builder.add_link(desc);
        // has_acc_damping belongs to the articulation, which does not exist until this pass has
        // run.
        builder.compute_articulations();
        const auto& s = builder.scene();
        SCOPED_TRACE(::testing::Message() << "mode " << int(c.mode) << " damping " << c.damping);
        EXPECT_EQ(s.dof_acc_dampings, std::vector<float>{c.acc_damping});
        EXPECT_EQ(s.joint_force_dampings, std::vector<float>{c.force_damping});
        ASSERT_EQ(s.dof_springs.size(), c.springs);
        if (c.springs == 1) {
            EXPECT_EQ(s.dof_springs[0].stiffness, 10.0f);
            EXPECT_EQ(s.dof_springs[0].target_pos, 0.25f);
            EXPECT_EQ(s.dof_springs[0].acceleration_mode, c.mode == 1);
        }
        EXPECT_EQ(s.articulations.articulations[0].has_acc_damping, c.has_acc_damping);
    }
}

TEST(SceneBuilder, AMultiDofJointKeepsItsDampingOnEveryDofButNoSpring) {
    struct Case {
        std::uint8_t kind;
        std::uint8_t mode;
        float acc_damping, force_damping;
    };
    const Case cases[] = {
        {joint::kBall, 1, 3.0f, 0.0f},
        {joint::kBall, 0, 0.0f, 3.0f},
        {joint::kTranslation, 1, 3.0f, 0.0f},
        {joint::kTranslation, 0, 0.0f, 3.0f},
        {joint::kBall, 2, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "kind " << int(c.kind) << " mode " << int(c.mode));
        sb::LowPhySceneBuilder builder(2);
        auto desc = link(0, c.kind, mass(1.0f));
        desc.spring = sb::SpringDesc{10.0f, 3.0f, 0.0f, c.mode};
        builder.add_link(desc);
        builder.compute_articulations();
        const auto& s = builder.scene();
        EXPECT_TRUE(s.dof_springs.empty());
        // Acceleration damping is held per DOF and force damping per joint. A ball joint in mode 1
        // gives {3, 3, 3} and {0}, in mode 0 {0, 0, 0} and {3}.
        EXPECT_EQ(s.dof_acc_dampings, (std::vector<float>(3, c.acc_damping)));
        EXPECT_EQ(s.joint_force_dampings, std::vector<float>{c.force_damping});
        EXPECT_EQ(s.articulations.articulations[0].has_acc_damping, c.acc_damping > 0.0f);
    }
}

TEST(SceneBuilder, SideListsFollowLinks) {
    // The constructor argument comes out as primitive_axis. It is 1 here and 2 in the other tests,
    // so a fixed value would be noticed.
    sb::LowPhySceneBuilder builder(1);
    auto desc = link(0, joint::kHinge, mass(1.0f));
    desc.armature = 0.1f;
    desc.frictionloss = 0.2f;
    desc.ref_ = 0.3f;
    desc.friction_damping = {100.0f, 0.5f};
    builder.add_link(desc);
    // Neither pass has run: the armature and friction loss lists are filled by add_link and do not
    // depend on the articulations.
    const auto built = std::move(builder).finish();
    EXPECT_EQ(built.scene.primitive_axis, 1u);
    EXPECT_EQ(built.joint_armatures.armatures, std::vector<float>{0.1f});
    EXPECT_EQ(built.joint_friction_losses.friction_losses, std::vector<float>{0.2f});
    EXPECT_EQ(built.scene.joints.joints[0].ref_, 0.3f);
    EXPECT_EQ(built.scene.joints.joints[0].friction_damping.damping, 100.0f);
}

TEST(SceneBuilder, AddLinkRejectsBadInputWithoutChangingTheBuilder) {
    sb::LowPhySceneBuilder builder(2);
    builder.add_link(link(0, joint::kHinge, mass(1.0f)));
    const LowPhyScene before = builder.scene();
    try {
        // Links 0 and 1 exist, so 2 is the index the new link itself would get. A parent must
        // already be in the list, which keeps parents at lower indices than their children.
        builder.add_link(link(2, joint::kHinge, mass(1.0f)));
        FAIL() << "no error";
    } catch (const IndexError& e) {
        EXPECT_STREQ(e.what(), "Invalid parent link index 2");
    }
    EXPECT_THROW(builder.add_link(link(0, 4, mass(1.0f))), sb::SceneBuildError);
    auto bad_spring = link(0, joint::kHinge, mass(1.0f));
    // Spring modes 0 to 2 are accepted, so 3 is the first invalid one. The check must come before
    // anything is appended, or the comparison below would find a half-added link.
    bad_spring.spring = sb::SpringDesc{1.0f, 1.0f, 0.0f, 3};
    EXPECT_THROW(builder.add_link(bad_spring), sb::SceneBuildError);
    EXPECT_EQ(builder.scene(), before);
}

TEST(SceneBuilder, CollidersAttachToLinksAndMocaps) {
    sb::LowPhySceneBuilder builder(2);
    builder.add_link(link(0, joint::kHinge, mass(1.0f)));
    EXPECT_EQ(builder.add_mocap(tarquen_math::spatial::transform::PluckerTransform::identity()), 0u);
    EXPECT_EQ(builder.add_phys_material(PhysMaterial{}), 0u);
    builder.add_collider(collider_on(ColliderParent::link(1)))
        .add_collider(collider_on(ColliderParent::mocap(0)))
        .add_collider(collider_on(ColliderParent::link(1)));
    const auto& s = builder.scene();
    EXPECT_EQ(s.colliders.size(), 3u);
    // Colliders are numbered in the order they are added, whatever their parent. The mocap's
    // collider took index 1, which leaves 0 and 2 for link 1.
    EXPECT_EQ(s.links[1].colliders, (std::vector<std::uint64_t>{0, 2}));
    EXPECT_EQ(s.mocaps[0].colliders, std::vector<std::uint64_t>{1});
}

TEST(SceneBuilder, AddColliderChecksEverythingBeforeAppending) {
    sb::LowPhySceneBuilder builder(2);
    builder.add_link(link(0, joint::kHinge, mass(1.0f)));
    builder.add_phys_material(PhysMaterial{});
    const LowPhyScene before = builder.scene();

    auto no_mask = collider_on(ColliderParent::link(1));
    no_mask.mask = {0, 0};
    try {
        builder.add_collider(no_mask);
        FAIL() << "no error";
    } catch (const sb::SceneBuildError& e) {
        EXPECT_STREQ(e.what(), "collision mask of the collider is all zero. no need add it for collision");
    }
    try {
        // With one material the only valid index is 0, so 1 is the first out of range. The number
        // in brackets in the message is the count of materials.
        builder.add_collider(collider_on(ColliderParent::link(1), 1));
        FAIL() << "no error";
    } catch (const IndexError& e) {
        EXPECT_STREQ(e.what(), "material_index 1 out of range (1)");
    }
    EXPECT_THROW(builder.add_collider(collider_on(ColliderParent::link(2))), IndexError);
    EXPECT_THROW(builder.add_collider(collider_on(ColliderParent::mocap(0))), IndexError);
    EXPECT_EQ(builder.scene(), before);

    // One non-zero mask word is enough, and the world link may own colliders. The new collider
    // gets index 0, which shows that the four refused ones used up no index.
    auto one_word = collider_on(ColliderParent::link(0));
    one_word.mask = {0, 4};
    builder.add_collider(one_word);
    EXPECT_EQ(builder.scene().links[0].colliders, std::vector<std::uint64_t>{0});
}

// Link 3 hangs from link 1, but link 2 opened a second articulation.
TEST(SceneBuilder, NonContiguousBodyStopsArticulationsUnchanged) {
    sb::LowPhySceneBuilder builder(2);
    builder.add_link(link(0, joint::kHinge, mass(1.0f)));
    builder.add_link(link(0, joint::kHinge, mass(1.0f)));
    builder.add_link(link(1, joint::kHinge, mass(1.0f)));
    // Link 2 hangs from the world and opens an articulation with link_start 2. Link 3 then names
    // parent 1, and 1 >= 2 fails, because an articulation must cover one unbroken run of links.
    EXPECT_EQ(test_support::panic_message([&] { builder.compute_articulations(); }),
              "assertion failed: parent >= builder.link_start");
    // The first articulation was complete when the pass stopped, yet nothing of it may show in the
    // scene: results appear all together or not at all.
    EXPECT_TRUE(builder.scene().articulations.articulations.empty());
    EXPECT_TRUE(builder.scene().articulations.link_to_articulation.empty());
}

TEST(Articulation, RejectsRangesOutsideTheLists) {
    const auto built = floating_with_hinge().finish();
    const auto& s = built.scene;
    // The two numbers after the lists are the first link and the link count. Links 2 to 4 are
    // asked for, but the last one is 3.
    EXPECT_THROW(rararerud_core::model::articulation::Articulation(s.links, s.joints.joints, 2, 3, 0, false),
                 IndexError);
    // The world link has no joint.
    EXPECT_THROW(rararerud_core::model::articulation::Articulation(s.links, s.joints.joints, 0, 2, 0, false),
                 IndexError);
    // A range that starts below a link's parent.
    EXPECT_THROW(rararerud_core::model::articulation::Articulation(s.links, s.joints.joints, 3, 1, 0, false),
                 IndexError);
    // Link 1's parent also lies outside this range, but it is the world, which is allowed for the
    // root. Offset and damping flag are stored as passed, while the DOF parents are worked out
    // again from the links.
    const rararerud_core::model::articulation::Articulation whole(s.links, s.joints.joints, 1, 3, 9, true);
    EXPECT_EQ(whole.dof_parents, s.articulations.articulations[0].dof_parents);
    EXPECT_EQ(whole.mass_matrix_offset, 9u);
    EXPECT_TRUE(whole.has_acc_damping);
}
