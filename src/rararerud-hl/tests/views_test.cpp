/*
 * Compiles small scenes and works on them through the name- and index-based views of bodies,
 * links, joints and geometries. A view is created from a viewer over the model, while the state to
 * read or change is passed to each call. An accepted override gives the world state its own table,
 * leaving the model's values as compiled; a refused one leaves the state without a table. The
 * tests also follow how positions, velocities, forces and masses on visible links map to the
 * low-level links behind them.
 */
#include "test_support/world_scene.hpp"

#include <rararerud_hl/model/geom_sizes.hpp>
#include <rararerud_hl/model/link.hpp>
#include <rararerud_hl/model/viewer.hpp>
#include <rararerud_hl/model/views.hpp>

#include <rararerud_core/data/dynamics.hpp>
#include <rararerud_core/model/collider.hpp>
#include <rararerud_core/model/constraint.hpp>
#include <rararerud_core/model/joint.hpp>
#include <rararerud_core/model/link.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

namespace {

using namespace rararerud_hl::testing;
using rararerud_hl::model::link::ApparentLinkInertias;
using rararerud_hl::model::viewer::SceneTreeViewer;
using rararerud_hl::model::views::BodyView;
using rararerud_hl::model::views::GeometryView;
using rararerud_hl::model::views::IndexSpan;
using rararerud_hl::model::views::JointView;
using LowInertias = rararerud_core::model::link::LinkInertias;

// A floating torso with a revolute upper arm and a ball wrist; a capsule
// and a box on the torso.
tsd::World arm_world() {
    // The capsule is added first, which makes it geometry 0 in the size table read further down.
    auto torso = with_geom(with_geom(link("torso"), geom(ShapeType::Capsule, {0.1f, 0.2f, 0}, Eigen::Vector3f::Zero(), "capsule")),
                           geom(ShapeType::Box, {0.1f, 0.2f, 0.3f}, Eigen::Vector3f(0, 0, 0.5f), "box"));
    auto upper = with_sphere(with_joint(at(link("upper"), Eigen::Vector3f(0.3f, 0, 0)), "elbow"), "u");
    // Children are copied into their parent, so the chain is assembled from the hand inwards; a
    // change to `upper` after it joins the torso would be lost.
    upper.children = {with_sphere(with_joint(at(link("hand"), Eigen::Vector3f(0.3f, 0, 0)), "wrist", JointType::Ball), "h")};
    torso.children = {upper};
    return world_of({free_body(torso, "root")});
}

TEST(BodyView, DofRangesCoverTheFloatingBaseAndTheJoints) {
    CompiledWorld w(compile_world(arm_world()));
    const SceneTreeViewer viewer(w.model);
    const BodyView body(viewer, 0);
    // Spans are start and count. Positions: 7 for the floating base, 1 for the elbow and 4 for the
    // ball wrist, 12 in all. Velocities: 6 + 1 + 3 = 10.
    EXPECT_EQ(body.dof_pos_indices(), (IndexSpan{0, 12}));
    EXPECT_EQ(body.dof_vel_indices(), (IndexSpan{0, 10}));
    // The joint spans begin after the base, at 7 and 6, and hold the rest: 12 - 7 = 5 and 10 - 6 =
    // 4.
    EXPECT_EQ(body.joint_dof_pos_indices(), (IndexSpan{7, 5}));
    EXPECT_EQ(body.joint_dof_vel_indices(), (IndexSpan{6, 4}));
}

TEST(BodyView, SetDofPosChecksEveryQuaternionItWrites) {
    CompiledWorld w(compile_world(arm_world()));
    const SceneTreeViewer viewer(w.model);
    const BodyView body(viewer, 0);
    // Base position at 0 to 2, base quaternion at 3 to 6, elbow angle at 7, wrist quaternion at 8
    // to 11. The flag passed as true says that the values include the base.
    const std::vector<float> good{1, 2, 3, 0, 0, 0, 1, 0.5f, 0, 0, 0, 1};
    EXPECT_EQ(body.set_dof_pos(w.world.state, good, true), std::nullopt);
    EXPECT_EQ(w.dofs().pos, good);

    auto bad_base = good;
    // Index 6 is the last part of the base quaternion, which then has length 2 instead of 1.
    bad_base[6] = 2.0f;
    EXPECT_EQ(body.set_dof_pos(w.world.state, bad_base, true),
              std::optional<std::string>("The floating base quaternion is invalid. [0.0, 0.0, 0.0, 2.0]"));
    auto bad_ball = good;
    bad_ball[11] = 0.5f;
    EXPECT_EQ(body.set_dof_pos(w.world.state, bad_ball, true),
              std::optional<std::string>("The quaternion of joint 'wrist' is invalid. [0.0, 0.0, 0.0, 0.5]"));
    // With false the values cover the joints alone: the elbow, then four for the wrist. The valid
    // elbow angle of 0.1 must not be written either, since the wrist is refused.
    EXPECT_EQ(body.set_dof_pos(w.world.state, std::vector<float>{0.1f, 0, 0, 0, 0.5f}, false),
              std::optional<std::string>("The quaternion of joint 'wrist' is invalid. [0.0, 0.0, 0.0, 0.5]"));
    EXPECT_EQ(w.dofs().pos, good);
    // Four values where the joints need five: the unchecked variant still panics on a wrong count,
    // and does so before it changes the state.
    EXPECT_THROW(body.set_dof_pos_unchecked(w.world.state, std::vector<float>{0.1f, 0, 0, 0}, false),
                 vorrik_utils::Panic);
    EXPECT_EQ(w.dofs().pos, good);
}

TEST(GeometryView, LocalBoxesFollowTheShapeAndTheUpAxis) {
    CompiledWorld w(compile_world(arm_world()));
    const SceneTreeViewer viewer(w.model);
    const auto capsule = viewer.get_geom_by_name("capsule").local_aabb_with_size({0.1f, 0.2f, 0});
    ASSERT_TRUE(capsule);
    // Radius 0.1 and half length 0.2 along z: the caps add the radius, giving 0.2 + 0.1 = 0.3 in z
    // and 0.1 in x and y.
    EXPECT_TRUE(capsule->min.isApprox(Eigen::Vector3f(-0.1f, -0.1f, -0.3f)));
    EXPECT_TRUE(capsule->max.isApprox(Eigen::Vector3f(0.1f, 0.1f, 0.3f)));
    const auto box = viewer.get_geom_by_name("box").local_aabb_with_size({0.1f, 0.2f, 0.3f});
    // The geometry sits at z = 0.5 on its link, yet the box is centred on zero: local bounds leave
    // the placement out.
    EXPECT_TRUE(box->max.isApprox(Eigen::Vector3f(0.1f, 0.2f, 0.3f)));
    EXPECT_THROW(viewer.get_geom_by_name("nothing"), rararerud_hl::model::viewer::LookupError);
}

TEST(GeometryView, SizeOverridesAreCheckedByKindAndCounted) {
    CompiledWorld w(compile_world(arm_world()));
    const SceneTreeViewer viewer(w.model);
    const auto capsule = viewer.get_geom_by_name("capsule");
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A capsule needs a positive radius and a positive half length; zero, negative and NaN values
    // are turned down.
    for (const auto& refused : std::vector<std::array<float, 3>>{{0, 0.2f, 0}, {0.1f, 0, 0}, {-1, 1, 0}, {nan, 1, 0}}) {
        EXPECT_FALSE(capsule.set_size_override(w.world.state, refused));
    }
    EXPECT_FALSE(w.world.state.components.contains<rararerud_hl::model::collider::GeomSizes>());
    // The third number has no meaning for a capsule, so -5 there doesn't prevent the override.
    EXPECT_TRUE(capsule.set_size_override(w.world.state, {0.1f, 0.2f, -5}));
    EXPECT_TRUE(capsule.set_size_override(w.world.state, {0.3f, 0.2f, 0}));
    const auto& sizes = w.world.state.components.get<rararerud_hl::model::collider::GeomSizes>();
    // The generation counts the two accepted overrides; the refused ones before them left no
    // trace.
    EXPECT_EQ(sizes.generation(), 2u);
    EXPECT_EQ(sizes.sizes()[0], (std::array<float, 3>{0.3f, 0.2f, 0}));
    // A box uses all three half extents, so a zero in the third is refused although a capsule
    // accepts it.
    EXPECT_FALSE(viewer.get_geom_by_name("box").set_size_override(w.world.state, {0.1f, 0.1f, 0}));
}

TEST(JointView, OverridesAcceptZeroAndIgnoreInvalidValues) {
    CompiledWorld w(compile_world(arm_world()));
    const SceneTreeViewer viewer(w.model);
    const JointView elbow(viewer, viewer.apparent().get_joint_by_name("elbow"));
    // Invalid values are dropped silently: the setter neither throws nor creates the table.
    elbow.set_armature_override(w.world.state, -1.0f);
    elbow.set_armature_override(w.world.state, std::numeric_limits<float>::quiet_NaN());
    EXPECT_FALSE(w.world.state.components.contains<rararerud_core::model::joint::JointArmatures>());
    elbow.set_armature_override(w.world.state, -0.0f);
    const auto& armatures = w.world.state.components.get<rararerud_core::model::joint::JointArmatures>().armatures;
    // The sign survives, so the value is stored as given and not normalised to +0.0.
    EXPECT_TRUE(std::signbit(armatures.at(elbow.joint().low_joint)));
    EXPECT_THROW(viewer.apparent().get_joint_by_name("knee"), rararerud_hl::model::viewer::LookupError);
}

// The rule of every non-negative override: −0.0 is taken (the world gets its
// own table, holding −0.0); −1e-45, NaN and infinity leave the world without one.
TEST(JointView, RefusedOverridesNeverGiveTheWorldItsOwnTable) {
    using rararerud_core::model::collider::PhysMaterials;
    using rararerud_core::model::constraint::JointFrictionLosses;
    using rararerud_core::model::joint::JointArmatures;
    CompiledWorld w(compile_world(arm_world()));
    const SceneTreeViewer viewer(w.model);
    const JointView elbow(viewer, viewer.apparent().get_joint_by_name("elbow"));
    const GeometryView box = viewer.get_geom_by_name("box");
    const std::size_t joint = elbow.joint().low_joint;
    // Materials have their own index: the name gives the geometry, whose low-level map gives the
    // material.
    const std::size_t material = viewer.apparent().geom_low_maps.at(viewer.apparent().geometry_names.at("box")).material;
    // Puts the three overrides behind one interface: `set` applies a value, `table` gives a null
    // pointer while the state has no table of its own, and `stored` reads the value back. `stored`
    // may be called only once the table exists.
    struct Override {
        const char* name;
        std::function<void(rararerud_core::data::InstanceState&, float)> set;
        std::function<const void*(const rararerud_core::data::InstanceState&)> table;
        std::function<float(const rararerud_core::data::InstanceState&)> stored;
    };
    const Override overrides[] = {
        {"armature", [&](auto& s, float v) { elbow.set_armature_override(s, v); },
         [](const auto& s) -> const void* { return s.components.template find<JointArmatures>(); },
         [&](const auto& s) { return s.components.template get<JointArmatures>().armatures.at(joint); }},
        {"friction loss", [&](auto& s, float v) { elbow.set_frictionloss_override(s, v); },
         [](const auto& s) -> const void* { return s.components.template find<JointFrictionLosses>(); },
         [&](const auto& s) { return s.components.template get<JointFrictionLosses>().friction_losses.at(joint); }},
        {"friction", [&](auto& s, float v) { box.set_friction_override(s, {1.0f, v, 0.5f}); },
         [](const auto& s) -> const void* { return s.components.template find<PhysMaterials>(); },
         [&](const auto& s) { return s.components.template get<PhysMaterials>().materials.at(material).friction[1]; }},
    };
    // The first value is the negative number closest to zero that a float can hold, so a check
    // with any tolerance below zero would let it through.
    const float refused[] = {-1e-45f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity()};
    for (const Override& o : overrides) {
        // A fresh copy for each override, so that a table made by one can't hide a fault in the
        // next.
        auto state = w.world.state;
        for (const float value : refused) o.set(state, value);
        EXPECT_EQ(o.table(state), nullptr) << o.name;
        o.set(state, -0.0f);
        ASSERT_NE(o.table(state), nullptr) << o.name;
        // Both halves are needed: signbit alone would accept any negative number, and == 0.0f
        // alone would accept +0.0.
        EXPECT_TRUE(std::signbit(o.stored(state)) && o.stored(state) == 0.0f) << o.name;
    }
}

// Reads the world's own table, not the model's, so an override has to have been accepted first.
// The index is that of the visible link; in the arm, 1 is the upper arm.
const tarquen_math::spatial::spatial_inertia::RigidBodyInertia& own_apparent(const CompiledWorld& w, std::size_t link) {
    return w.world.state.components.get<ApparentLinkInertias>().inertias.at(link);
}

TEST(MassOverrides, AnInertiaMustKeepTheTriangleRule) {
    CompiledWorld w(compile_world(arm_world()));
    const SceneTreeViewer viewer(w.model);
    const auto upper = viewer.get_link_by_name("upper");
    // No principal moment may exceed the sum of the other two: 3 > 1 + 1 is refused, while 2 = 1 +
    // 1 just below is the limit and still allowed.
    EXPECT_FALSE(upper.override_inertia(w.world.state, {1, 1, 3, 0, 0, 0}));
    EXPECT_FALSE(w.world.state.components.contains<ApparentLinkInertias>());
    EXPECT_TRUE(upper.override_inertia(w.world.state, {1, 1, 2, 0, 0, 0}));
    EXPECT_TRUE(upper.override_principal_inertia(w.world.state, Eigen::Vector3f(1, 2, 2.5f), Eigen::Quaternionf::Identity()));
    const auto& entry = own_apparent(w, 1);
    // The table keeps the rotational inertia about the link's origin. Subtracting mass * (|c|² I -
    // c cᵀ), the parallel axis term, gives the inertia about the centre of mass, which is what the
    // override stated.
    const Eigen::Vector3f c = entry.center_of_mass();
    const Eigen::Matrix3f about_c =
        entry.rotational.to_matrix() - entry.mass * (c.squaredNorm() * Eigen::Matrix3f::Identity() - c * c.transpose());
    EXPECT_TRUE(about_c.isApprox(Eigen::Vector3f(1, 2, 2.5f).asDiagonal().toDenseMatrix(), 1e-5f));
}

TEST(MassOverrides, ANewMassKeepsTheInertiaAboutTheCentreAndMovesTheLowLink) {
    CompiledWorld w(compile_world(arm_world()));
    const SceneTreeViewer viewer(w.model);
    const auto upper = viewer.get_link_by_name("upper");
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const float refused : {0.0f, -1.0f, nan, std::numeric_limits<float>::infinity()}) {
        EXPECT_FALSE(upper.override_mass(w.world.state, refused));
    }
    EXPECT_FALSE(w.world.state.components.contains<LowInertias>());
    // Moves the centre off the origin first; with it at zero the inertia about the origin would
    // not depend on the mass, and the check below would show little.
    EXPECT_TRUE(upper.override_center_of_mass(w.world.state, Eigen::Vector3f(0, 0, 0.1f)));
    // `auto` makes a copy here, which is needed because the next override rewrites this entry in
    // place. `after` can be a reference.
    const auto before = own_apparent(w, 1);
    const float low_before = w.world.state.components.get<LowInertias>().inertias.at(*upper.last_low_link()).mass;
    EXPECT_TRUE(upper.override_mass(w.world.state, 2.0f));
    const auto& after = own_apparent(w, 1);
    EXPECT_FLOAT_EQ(after.mass, 2.0f);
    // The first moment is mass times centre: 2 * 0.1 = 0.2 along z.
    EXPECT_TRUE(after.first_moment.isApprox(Eigen::Vector3f(0, 0, 0.2f)));
    // The inertia about the centre stays, so only the parallel axis term grows with the mass. For
    // a centre at (0, 0, 0.1) that is 0.1² = 0.01 per unit of mass about x and y, and nothing
    // about z.
    const Eigen::Matrix3f expected =
        before.rotational.to_matrix() + (2.0f - before.mass) * Eigen::Vector3f(0.01f, 0.01f, 0).asDiagonal().toDenseMatrix();
    EXPECT_TRUE(after.rotational.to_matrix().isApprox(expected, 1e-5f));
    const float low_after = w.world.state.components.get<LowInertias>().inertias.at(*upper.last_low_link()).mass;
    // Differences are compared, not totals, since a low-level link can carry the mass of several
    // visible links.
    EXPECT_NEAR(low_after - low_before, 2.0f - before.mass, 1e-5f);
    // The model still has the old mass: the override belongs to this world state alone.
    EXPECT_EQ(w.model.components().get<ApparentLinkInertias>().inertias.at(1).mass, before.mass);
}

TEST(LinkView, FindLinkGivesTheLinksOfTheModelAndNoneForAnIndexPastThem) {
    CompiledWorld w(compile_world(arm_world()));
    const SceneTreeViewer viewer(w.model);
    const std::size_t count = viewer.apparent().links.size();
    ASSERT_GT(count, 1u);
    for (std::size_t i = 0; i < count; ++i) {
        const auto found = viewer.find_link(i);
        ASSERT_TRUE(found.has_value()) << i;
        EXPECT_EQ(found->index(), i);
        // Comparing addresses shows that the view refers to the viewer's own link and not to a
        // copy.
        EXPECT_EQ(&found->link(), &viewer.apparent().links[i]);
    }
    // The count itself is the first index past the end.
    EXPECT_FALSE(viewer.find_link(count).has_value());
    EXPECT_FALSE(viewer.find_link(9999).has_value());
}

TEST(LinkView, AMergedLinkIsReadThroughItsOffset) {
    // The tip has no joint, so it moves rigidly with the base and shares its low-level link, one
    // unit along x.
    auto base = with_sphere(link("base", {with_sphere(at(link("tip"), Eigen::Vector3f(1, 0, 0)), "t")}), "b");
    CompiledWorld w(compile_world(world_of({free_body(base)})));
    const SceneTreeViewer viewer(w.model);
    const auto tip = viewer.get_link_by_name("tip");
    w.dofs().vel[5] = 1.0f;  // the base turns about z
    w.forward();
    const auto [angular, linear] = tip.get_vel(w.world.state);
    EXPECT_TRUE(angular.isApprox(Eigen::Vector3f(0, 0, 1)));
    // The tip's origin moves at ω × r = (0, 0, 1) × (1, 0, 0) = (0, 1, 0), though the base itself
    // has no linear velocity.
    EXPECT_TRUE(linear.isApprox(Eigen::Vector3f(0, 1, 0), 1e-6f));
    EXPECT_TRUE(tip.get_pose(w.world.state).translation.isApprox(Eigen::Vector3f(1, 0, 0)));
    EXPECT_TRUE(tip.low_map().transform_point_to_low(Eigen::Vector3f::Zero()).isApprox(Eigen::Vector3f(1, 0, 0)));

    // A push along y at the tip's origin is a moment about z at the base's.
    tip.add_external_force(w.world.state, Eigen::Vector3f(0, 1, 0), Eigen::Vector3f::Zero(), true);
    const auto& wrench =
        w.world.state.components.get<rararerud_core::data::dynamics::DynamicsData>().external_forces.at(2);
    EXPECT_TRUE(wrench.angular.isApprox(Eigen::Vector3f(0, 0, 1)));
    EXPECT_TRUE(wrench.linear.isApprox(Eigen::Vector3f(0, 1, 0)));
}

TEST(LinkView, DescendantsComeDepthFirst) {
    auto root = link("root", {link("A", {link("A1")}), link("B")});
    CompiledWorld w(compile_world(world_of({body(root)})));
    const SceneTreeViewer viewer(w.model);
    std::vector<std::string> names;
    auto walk = viewer.descendants(0);
    while (auto next = walk.next()) names.push_back(*next->link().name);
    // The start link is left out, and A's child comes before A's sibling B.
    EXPECT_EQ(names, (std::vector<std::string>{"A", "A1", "B"}));
    // Indices follow the same order, root 0, A 1, A1 2 and B 3, so this starts at a leaf and ends
    // at once.
    auto leaf = viewer.descendants(3);
    EXPECT_FALSE(leaf.next());
}

TEST(LinkView, AMocapLinkIsPosedDirectlyAndNeverOverridden) {
    CompiledWorld w(compile_world(world_of({body(with_sphere(at(link("target"), Eigen::Vector3f(1, 2, 3)), "m"), true)})));
    w.forward();
    const SceneTreeViewer viewer(w.model);
    const auto target = viewer.get_link_by_name("target");
    EXPECT_TRUE(target.get_pose(w.world.state).translation.isApprox(Eigen::Vector3f(1, 2, 3)));
    const rararerud_hl::model::link::Pose moved{Eigen::Quaternionf(Eigen::AngleAxisf(0.3f, Eigen::Vector3f::UnitX())),
                                                Eigen::Vector3f(-1, 0, 2)};
    // No forward() follows: the new pose has to be readable straight away.
    target.set_pose_unchecked(w.world.state, moved);
    const auto pose = target.get_pose(w.world.state);
    EXPECT_TRUE(pose.translation.isApprox(moved.translation));
    EXPECT_TRUE(pose.rotation.isApprox(moved.rotation, 1e-6f));
    // Posing the link is a jump, not a motion, so no velocity comes from it.
    EXPECT_TRUE(target.get_vel(w.world.state).first.isZero());
    // A mass of 2 is accepted for the arm's link above; here the refusal is due to the kind of
    // link.
    EXPECT_FALSE(target.override_mass(w.world.state, 2.0f));
    EXPECT_THROW(viewer.get_link_by_name("nowhere"), rararerud_hl::model::viewer::LookupError);
}

}  // namespace
