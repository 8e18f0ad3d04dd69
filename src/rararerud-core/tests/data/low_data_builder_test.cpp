/*
 * Checks how the per-world state is built from a model and which edits it accepts afterwards.
 * LowDataBuilder::build reads the scene, creates components sized by its links, DOFs and limits,
 * and then lets the model's modules put in components of their own. The other tests write to that
 * state through set_dof_pos, override_buf and add_external_force, or work on single components,
 * and check that a refused call leaves the data as it was. Most of them share a model with a
 * floating body and a hinge: eight positions, seven velocities and four links, the world included.
 */
#include "rararerud_core/data/dynamics.hpp"
#include "rararerud_core/data/kinematics.hpp"
#include "rararerud_core/data/low_data_builder.hpp"
#include "rararerud_core/data/override_buf.hpp"
#include "rararerud_core/data/set_dof_pos.hpp"
#include "rararerud_core/model/scene.hpp"
#include "rararerud_core/pipeline/constraints/joint/frictionloss_data.hpp"
#include "rararerud_core/pipeline/constraints/joint/limit_data.hpp"

#include "../model/scene_fixtures.hpp"
#include "test_support/panic.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string_view>
#include <vector>

using namespace scene_fixtures;
using rararerud_core::IndexError;
using rararerud_core::data::InstanceState;
using rararerud_core::data::LowDataBuilder;
using rararerud_core::data::dynamics::DynamicsData;
using rararerud_core::data::kinematics::DofKinematics;
using rararerud_core::data::kinematics::GlobalTransforms;
using rararerud_core::data::kinematics::LinkKinematics;
using rararerud_core::model::Model;
using rararerud_core::model::scene::LowPhyScene;
using tarquen_math::spatial::spatial_vec::ForceVector;
using tarquen_math::spatial::spatial_vec::MotionVector;
using tarquen_math::spatial::transform::PluckerTransform;
namespace joint_data = rararerud_core::pipeline::constraints::joint;

namespace {

// Takes the builder by value because finishing consumes it. The scene and the joint armatures are
// the two modules added, and the override test relies on nothing else being there.
Model model_of(sb::LowPhySceneBuilder builder) {
    auto built = std::move(builder).finish();
    Model model;
    model.add_module(std::move(built.scene));
    model.add_module(std::move(built.joint_armatures));
    return model;
}

Model floating_model() { return model_of(floating_with_hinge()); }

// Hands out a reference into the state, so a caller who wants the values from before a change has
// to copy them.
const std::vector<float>& pos_of(const InstanceState& state) {
    return state.components.get<DofKinematics>().pos;
}

// A module that asks every world for a component of a core type.
struct DynamicsRequester {
    std::vector<std::unique_ptr<rararerud_core::data::AnyData>> on_require_data_plugins() const {
        std::vector<std::unique_ptr<rararerud_core::data::AnyData>> out;
        // Sets the flag and leaves the force lists empty. The core component has the opposite, a
        // cleared flag and sized lists, so a test can tell which of the two ended up in the state.
        DynamicsData marked;
        marked.has_external_force = true;
        out.push_back(rararerud_core::anyset::make_boxed<rararerud_core::data::AnyData>(marked));
        return out;
    }
};

}  // namespace

TEST(LowDataBuilder, WorldOnlyScene) {
    sb::LowPhySceneBuilder builder(2);
    builder.compute_articulations();
    builder.compute_dof_to_link();
    const InstanceState state = LowDataBuilder::build(model_of(std::move(builder)));
    const auto& c = state.components;
    // The world link counts as a link, so even a scene without bodies has one transform, one
    // velocity and one external force.
    EXPECT_EQ(c.get<GlobalTransforms>().transforms, std::vector<PluckerTransform>{PluckerTransform::identity()});
    EXPECT_EQ(c.get<LinkKinematics>().local_transforms.size(), 1u);
    EXPECT_EQ(c.get<LinkKinematics>().velocities, std::vector<MotionVector>{MotionVector::zero()});
    EXPECT_TRUE(c.get<DofKinematics>().pos.empty());
    EXPECT_TRUE(c.get<DofKinematics>().vel.empty());
    EXPECT_TRUE(c.get<DofKinematics>().acc.empty());
    EXPECT_EQ(c.get<DynamicsData>().external_forces, std::vector<ForceVector>{ForceVector::zero()});
    EXPECT_FALSE(c.get<DynamicsData>().has_external_force);
    // The count is exact, so a component added to the default build has to be counted here too.
    EXPECT_EQ(c.size(), 6u);
}

TEST(LowDataBuilder, FloatingBodyStartsAtZeroConfiguration) {
    const InstanceState state = LowDataBuilder::build(floating_model());
    const auto& c = state.components;
    // Three translations, a quaternion with w last, and the hinge. Plain zeros would not be a
    // valid rotation, hence the 1 at index 6.
    EXPECT_EQ(c.get<DofKinematics>().pos, (std::vector<float>{0, 0, 0, 0, 0, 0, 1, 0}));
    // Velocities number one fewer than positions, because the ball has four positions but three
    // velocities.
    EXPECT_EQ(c.get<DofKinematics>().vel, std::vector<float>(7, 0.0f));
    EXPECT_EQ(c.get<DofKinematics>().acc, std::vector<float>(7, 0.0f));
    EXPECT_EQ(c.get<DynamicsData>().applied_forces.size(), 7u);
    EXPECT_EQ(c.get<DynamicsData>().applied_accelerations.size(), 7u);
    // External forces are kept per link, applied forces and accelerations per velocity DOF: 4
    // against 7.
    EXPECT_EQ(c.get<DynamicsData>().external_forces.size(), 4u);
    EXPECT_EQ(c.get<LinkKinematics>().joint_velocities.size(), 4u);
    // Friction loss reserves a slot for each velocity DOF, needed or not, whereas limit slots
    // exist just for joints that have a limit, and here there are none.
    EXPECT_EQ(c.get<joint_data::frictionloss::FrictionLossLambdas>().slots.size(), 7u);
    EXPECT_EQ(c.get<joint_data::limit::JointLimitData>().dof_limits.size(), 0u);
}

TEST(LowDataBuilder, LimitSlotsFollowTheScene) {
    sb::LowPhySceneBuilder builder(2);
    auto hinge = link(0, joint::kHinge, mass(1.0f));
    hinge.limit_range = {-1.0f, 1.0f};
    builder.add_link(hinge);
    auto ball = link(1, joint::kBall, mass(1.0f));
    // An upper bound by itself is enough to give a ball joint its slot, which goes to the
    // spherical list and not to the one for single DOFs.
    ball.limit_range.upper = 0.5f;
    builder.add_link(ball);
    builder.compute_articulations();
    const InstanceState state = LowDataBuilder::build(model_of(std::move(builder)));
    const auto& limits = state.components.get<joint_data::limit::JointLimitData>();
    // Equal to default slots: the build reserves them without starting any impulse.
    EXPECT_EQ(limits.dof_limits, std::vector<joint_data::LambdaSlot>(1));
    EXPECT_EQ(limits.spherical_limits, std::vector<joint_data::LambdaSlot>(1));
}

TEST(LowDataBuilder, MocapPosesFollowLinkTransforms) {
    sb::LowPhySceneBuilder builder(2);
    builder.add_link(link(0, joint::kHinge, mass(1.0f)));
    const PluckerTransform a{Eigen::Matrix3f::Identity(), {1, 2, 3}};
    const PluckerTransform b{Eigen::AngleAxisf(0.5f, Eigen::Vector3f::UnitX()).toRotationMatrix(), {4, 5, 6}};
    builder.add_mocap(a);
    builder.add_mocap(b);
    const InstanceState state = LowDataBuilder::build(model_of(std::move(builder)));
    const auto& t = state.components.get<GlobalTransforms>().transforms;
    // The world, one link and two mocap bodies. Mocap poses come after the links in the order they
    // were added, so mocap i sits at the number of links plus i, here 2 and 3.
    ASSERT_EQ(t.size(), 4u);
    EXPECT_EQ(t[1], PluckerTransform::identity());
    EXPECT_EQ(t[2], a);
    EXPECT_EQ(t[3], b);
}

TEST(LowDataBuilder, ModuleDataReplacesCoreComponentSilently) {
    Model model = floating_model();
    model.add_module(DynamicsRequester{});
    const InstanceState state = LowDataBuilder::build(model);
    EXPECT_TRUE(state.components.get<DynamicsData>().has_external_force);
    // The module's component takes the place of the core one as a whole. Nothing is merged, and
    // the lists are not resized to the links, so they stay empty.
    EXPECT_TRUE(state.components.get<DynamicsData>().external_forces.empty());
}

TEST(LowDataBuilder, ModelWithoutSceneStops) {
    // The message holds the full type name, so renaming or moving the type changes the expected
    // text.
    EXPECT_EQ(test_support::panic_message([] { LowDataBuilder::build(Model{}); }),
              "Data not found: \"rararerud_core::model::scene::LowPhyScene\"");
}

TEST(SetDofPos, AcceptsNearUnitQuaternionsAndRejectsOthersUnchanged) {
    const Model model = floating_model();
    InstanceState state = LowDataBuilder::build(model);
    // The quaternion's length is off by 5e-5, which is within tolerance. The values are stored as
    // given, without normalizing, and that is why the exact comparison below holds.
    const std::vector<float> ok = {1, 2, 3, 0, 0, 0, 1.00005f, 0.25f};
    rararerud_core::data::set_dof_pos(state, model, ok);
    EXPECT_EQ(pos_of(state), ok);

    // An error of 1e-3 is too large, so the tolerance lies between these two cases. The
    // translation differs from the stored one as well, which would expose a partial write.
    const std::vector<float> bad = {4, 5, 6, 0, 0, 0, 1.001f, 0.5f};
    try {
        rararerud_core::data::set_dof_pos(state, model, bad);
        FAIL() << "no error";
    } catch (const rararerud_core::data::InvalidDofPos& e) {
        // Index 3 is where the ball's quaternion starts among the positions.
        EXPECT_STREQ(e.what(),
                     "The dof pos at index 3 is invalid: [0.0, 0.0, 0.0, 1.001], it should be a normalized "
                     "quaternion.");
    }
    // The translation comes before the ball, yet it too is unchanged, so checking has to finish
    // before anything is written.
    EXPECT_EQ(pos_of(state), ok);
}

TEST(SetDofPos, ALeadingSliceReplacesOnlyTheLeadingValues) {
    // Translation (0..3), ball (3..7), hinge (7).
    const Model model = floating_model();
    InstanceState state = LowDataBuilder::build(model);
    const std::vector<float> full = {1, 2, 3, 0, 0, 0, 1, 0.25f};
    rararerud_core::data::set_dof_pos(state, model, full);
    // Seven values end exactly where the ball ends, so no quaternion is cut. The hinge at index 7
    // keeps its 0.25.
    const std::vector<float> body = {4, 5, 6, 0, 1, 0, 0};
    rararerud_core::data::set_dof_pos(state, model, body);
    EXPECT_EQ(pos_of(state), (std::vector<float>{4, 5, 6, 0, 1, 0, 0, 0.25f}));
}

namespace {

/// Whether `body` stops with an index error: an `IndexError`, or the panic
/// of a checked index or slice.
template <class F>
bool is_index_error(F&& body) {
    // Returning normally or throwing anything else counts as false.
    try {
        body();
    } catch (const IndexError&) {
        return true;
    } catch (const vorrik_utils::Panic& panic) {
        const std::string_view message = panic.what();
        // Panics are told apart by their text, so one about a missing component, for example, does
        // not pass for an index error.
        return message.find("out of range") != std::string_view::npos ||
               message.find("out of bounds") != std::string_view::npos;
    } catch (...) {
    }
    return false;
}

}  // namespace

TEST(SetDofPos, ASliceTooLongOrCuttingABallJointIsAnIndexErrorAndChangesNothing) {
    const Model model = floating_model();
    InstanceState state = LowDataBuilder::build(model);
    // Has to be a copy. A reference would follow the state, and the comparison in the loop would
    // hold whatever happened.
    const std::vector<float> before = pos_of(state);
    // Nine values exceed the eight positions. Six, one and zero values all stop before index 7,
    // where the quaternion is complete, so the ball cannot be read in full.
    for (const std::vector<float>& values :
         {std::vector<float>{7, 7, 7, 0, 0, 0, 1, 0, 0}, std::vector<float>{7, 7, 7, 0, 0, 0}, std::vector<float>{7},
          std::vector<float>{}}) {
        EXPECT_TRUE(is_index_error([&] { rararerud_core::data::set_dof_pos(state, model, values); })) << values.size();
        EXPECT_EQ(pos_of(state), before);
    }
}

TEST(SetDofPos, MissingComponentsStop) {
    const Model model = floating_model();
    InstanceState empty;
    // These are valid positions, so the failures below come from the missing components and not
    // from the values.
    const std::vector<float> zero = {0, 0, 0, 0, 0, 0, 1, 0};
    EXPECT_EQ(test_support::panic_message([&] { rararerud_core::data::set_dof_pos(empty, model, zero); }),
              "Type not found: \"rararerud_core::data::kinematics::DofKinematics\"");
    InstanceState state = LowDataBuilder::build(model);
    EXPECT_EQ(test_support::panic_message([&] { rararerud_core::data::set_dof_pos(state, Model{}, zero); }),
              "Data not found: \"rararerud_core::model::scene::LowPhyScene\"");
}

TEST(DofKinematics, SetPosWritesARangeOrNothing) {
    DofKinematics k{{0, 0, 0, 0}, {}, {}};
    const std::vector<float> two = {5, 6};
    k.set_pos(2, two);
    EXPECT_EQ(k.pos, (std::vector<float>{0, 0, 5, 6}));
    // Writing two values at index 3 would end at 5, past the four positions.
    EXPECT_THROW(k.set_pos(3, two), IndexError);
    // A start past the end is refused even with nothing to write.
    EXPECT_THROW(k.set_pos(5, {}), IndexError);
    // The start plus two wraps around to 1, which a plain check of the sum against the size would
    // let through.
    EXPECT_THROW(k.set_pos(std::numeric_limits<std::uint64_t>::max(), two), IndexError);
    EXPECT_EQ(k.pos, (std::vector<float>{0, 0, 5, 6}));
    // Starting exactly at the end with nothing to write is allowed and does not throw.
    k.set_pos(4, {});
}

TEST(OverrideBuf, CopiesOnceAndKeepsChanges) {
    const Model model = floating_model();
    InstanceState state = LowDataBuilder::build(model);
    using rararerud_core::model::joint::JointArmatures;
    // Copies the model's component into this world's state, where it can be changed for this world
    // alone.
    rararerud_core::data::override_buf<JointArmatures>(state, model);
    auto& own = state.components.get_mut<JointArmatures>();
    ASSERT_EQ(own.armatures.size(), 3u);
    own.armatures[0] = 9.0f;
    // The second call finds the world's own copy and must leave it alone; copying again would wipe
    // the 9.
    rararerud_core::data::override_buf<JointArmatures>(state, model);
    EXPECT_EQ(state.components.get<JointArmatures>().armatures[0], 9.0f);
    // The model keeps its original value, so other worlds built from it do not see the change.
    EXPECT_EQ(model.components().get<JointArmatures>().armatures[0], 0.0f);

    using rararerud_core::model::collider::PhysMaterials;
    // Materials were not added to this model, so there is nothing to copy and the call stops.
    EXPECT_EQ(test_support::panic_message(
                  [&] { rararerud_core::data::override_buf<PhysMaterials>(state, model); }),
              "Type not found: \"rararerud_core::model::collider::PhysMaterials\"");
}

TEST(DynamicsData, ExternalForcesSumPerLink) {
    DynamicsData d{std::vector<ForceVector>(2), {}, {}, false};
    d.add_external_force(1, ForceVector{{1, 0, 0}, {0, 2, 0}});
    // Adds to the first force on link 1 instead of replacing it, so the x components become 1 +
    // 0.5 = 1.5.
    d.add_external_force(1, ForceVector{{0.5f, 0, 0}, {0, 0, 3}});
    EXPECT_TRUE(d.has_external_force);
    EXPECT_EQ(d.external_forces[1], (ForceVector{{1.5f, 0, 0}, {0, 2, 3}}));
    EXPECT_EQ(d.external_forces[0], ForceVector::zero());

    DynamicsData fresh{std::vector<ForceVector>(2), {}, {}, false};
    // Two links allow indices 0 and 1. The index has to be checked before the flag is set, or the
    // flag would announce a force that was not stored.
    EXPECT_THROW(fresh.add_external_force(2, ForceVector{{1, 0, 0}, {}}), IndexError);
    EXPECT_FALSE(fresh.has_external_force);
    EXPECT_EQ(fresh.external_forces, std::vector<ForceVector>(2));
}

// A link spinning about world z with its origin at (1, 0, 0) (so the
// origin itself is still): the world-origin point of the body moves with
// ω × (0 − (1, 0, 0)) = (0, −1, 0).
TEST(LinkKinematics, VelocityInWorldCoordinates) {
    const Eigen::Matrix3f pose = Eigen::AngleAxisf(0.5f * float(M_PI), Eigen::Vector3f::UnitZ()).toRotationMatrix();
    GlobalTransforms global;
    // The transform stores the rotation from world to link axes, hence the transpose of the link's
    // pose.
    global.transforms = {PluckerTransform::identity(), PluckerTransform{pose.transpose(), {1, 0, 0}}};
    LinkKinematics k;
    // Velocities are given in the link's own frame at its origin. The link is turned about z, so a
    // spin about z reads the same in both frames.
    k.velocities = {MotionVector::zero(), MotionVector{{0, 0, 1}, {0, 0, 0}}};
    const MotionVector v = k.get_link_velocity_base(1, global);
    EXPECT_TRUE(v.angular.isApprox(Eigen::Vector3f(0, 0, 1)));
    EXPECT_NEAR((v.linear - Eigen::Vector3f(0, -1, 0)).norm(), 0.0f, 1e-6f);
    EXPECT_THROW(k.get_link_velocity_base(2, global), IndexError);
    // The velocity of link 1 is still there but its transform is gone, so both lists have to be
    // checked against the index.
    global.transforms.pop_back();
    EXPECT_THROW(k.get_link_velocity_base(1, global), IndexError);
}

TEST(GlobalTransforms, ResizeDropsOrAppendsIdentities) {
    GlobalTransforms g;
    g.transforms = {PluckerTransform{Eigen::Matrix3f::Identity(), {1, 0, 0}},
                    PluckerTransform{Eigen::Matrix3f::Identity(), {2, 0, 0}}};
    g.resize(1);
    EXPECT_EQ(g.transforms.size(), 1u);
    EXPECT_EQ(g.transforms[0].translation.x(), 1.0f);
    // Growing appends identities, which are valid poses, rather than zeroed matrices.
    g.resize(3);
    EXPECT_EQ(g.transforms[2], PluckerTransform::identity());
}
