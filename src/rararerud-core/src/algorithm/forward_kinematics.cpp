/*
 * Turns joint positions and velocities into link transforms and link velocities in one pass over
 * the links in index order. Link 0 is the world; each other link combines its joint's transform
 * with its parent's result, so a parent must have a lower index than its children.
 * forward_kinematics fills the caller's arrays with poses and velocities, while
 * get_link_transforms_from_dofpos computes poses alone into a pooled vector.
 */
#include "rararerud_core/algorithm/forward_kinematics.hpp"

#include "rararerud_core/index_error.hpp"
#include "rararerud_core/model/joint/kinematics.hpp"

#include "tarquen_math/spatial/cross_matrix.hpp"

#include "vorrik_utils/error.hpp"

#include <Eigen/Geometry>

#include <cmath>

namespace rararerud_core::algorithm::forward_kinematics {

namespace {

using model::joint::LowJoint;
using model::scene::LowPhyScene;

/// The joint's coordinates within `values`, starting at `first`.
std::span<const float> slice(std::span<const float> values, std::uint64_t first, std::uint64_t count) {
    // Subtracting on the checked side keeps the test right where first + count would wrap. With 10
    // values, first 8 and count 3 throw because 3 > 2, while first 10 and count 0 give an empty
    // span.
    if (first > values.size() || count > values.size() - first) {
        throw IndexError(fmt::format("range {}..{} out of range for slice of length {}", first, first + count,
                                     values.size()));
    }
    return values.subspan(first, count);
}

}  // namespace

namespace {

/// E_J of a hinge at `angle` about `a`: the transpose of the rotation by the
/// angle about a.
Eigen::Matrix3f hinge_rotation(const Eigen::Vector3f& a, float angle) {
    const float s = std::sin(angle);
    const float c = std::cos(angle);
    // Rodrigues' formula with the sine term negated, which gives the transpose; it needs a to have
    // unit length. For a along z and an angle of 90 degrees, (1, 0, 0) maps to (0, -1, 0).
    return c * Eigen::Matrix3f::Identity() + (1.0f - c) * (a * a.transpose()) - s * tarquen_math::spatial::cross_matrix(a);
}

Eigen::Matrix3f ball_rotation(std::span<const float> q) {
    // The coordinates are stored as x, y, z, w, whereas Eigen's constructor takes w first.
    return model::joint::kinematics::calc_spherical(Eigen::Quaternionf(q[3], q[0], q[1], q[2]), Eigen::Vector3f::Zero())
        .first.rotation;
}

/// X_J·X_T, the transform from the parent's frame to the link's: E = E_J·E_T
/// and r = r_T + E_Tᵀ·r_J, leaving out the products by an identity E_J or a
/// zero r_J, which change nothing.
PluckerTransform local_transform(const LowJoint& joint, std::span<const float> pos, const PluckerTransform& tree) {
    const std::span<const float> q = slice(pos, joint.dof_pos_index, joint.num_pos());
    switch (joint.kind) {
        case model::joint::kHinge:
            if (q[0] == 0.0f) return tree;
            return {hinge_rotation(joint.axis, q[0]) * tree.rotation, tree.translation};
        case model::joint::kSlide:
            // The slide offset is expressed in the joint's frame, so the transposed tree rotation
            // turns it into the parent's frame before it is added.
            return {tree.rotation, tree.translation + tree.rotation.transpose() * (q[0] * joint.axis)};
        case model::joint::kBall:
            return {ball_rotation(q) * tree.rotation, tree.translation};
        case model::joint::kTranslation:
            return {tree.rotation, tree.translation + tree.rotation.transpose() * Eigen::Vector3f(q[0], q[1], q[2])};
        default:
            vorrik_utils::panic("unknown joint kind {}", joint.kind);
    }
}

}  // namespace

// Gives X_J alone, without the tree transform. local_transform has the same cases with X_T folded
// in, so a change to one joint kind belongs in both.
PluckerTransform joint_transform(const LowJoint& joint, std::span<const float> pos) {
    const std::span<const float> q = slice(pos, joint.dof_pos_index, joint.num_pos());
    switch (joint.kind) {
        case model::joint::kHinge:
            // At an angle of exactly zero the cosine is 1 and the sine 0, so the formula would
            // give the identity as well.
            if (q[0] == 0.0f) return PluckerTransform::identity();
            return {hinge_rotation(joint.axis, q[0]), Eigen::Vector3f::Zero()};
        case model::joint::kSlide:
            return {Eigen::Matrix3f::Identity(), q[0] * joint.axis};
        case model::joint::kBall:
            return {ball_rotation(q), Eigen::Vector3f::Zero()};
        case model::joint::kTranslation:
            return {Eigen::Matrix3f::Identity(), Eigen::Vector3f(q[0], q[1], q[2])};
        default:
            vorrik_utils::panic("unknown joint kind {}", joint.kind);
    }
}

MotionVector joint_velocity(const LowJoint& joint, std::span<const float> vel) {
    // Velocities have their own start index and count, which can differ from those of the
    // positions: a ball joint reads four positions but three velocities.
    const std::span<const float> qd = slice(vel, joint.dof_vel_index, joint.num_dof());
    switch (joint.kind) {
        case model::joint::kHinge:
            return {joint.axis * qd[0], Eigen::Vector3f::Zero()};
        case model::joint::kSlide:
            return {Eigen::Vector3f::Zero(), joint.axis * qd[0]};
        case model::joint::kBall:
            return {Eigen::Vector3f(qd[0], qd[1], qd[2]), Eigen::Vector3f::Zero()};
        case model::joint::kTranslation:
            return {Eigen::Vector3f::Zero(), Eigen::Vector3f(qd[0], qd[1], qd[2])};
        default:
            vorrik_utils::panic("unknown joint kind {}", joint.kind);
    }
}

void forward_kinematics(const LowPhyScene& scene, data::kinematics::LinkKinematics& links,
                        data::kinematics::GlobalTransforms& globals, const data::kinematics::DofKinematics& dofs) {
    const std::size_t num_links = scene.links.size();
    if (num_links <= 1) return;
    // The sizes are checked before the loop, so a call that fails here leaves the arrays
    // untouched.
    if (links.local_transforms.size() < num_links || links.velocities.size() < num_links ||
        links.joint_velocities.size() < num_links || globals.transforms.size() < num_links) {
        throw IndexError(fmt::format("link kinematics hold fewer entries than the {} links", num_links));
    }
    for (std::size_t i = 1; i < num_links; ++i) {
        const LowJoint& joint = link_joint(scene, i);
        const PluckerTransform x = local_transform(joint, dofs.pos, scene.links[i].joint_transform);
        const MotionVector s_qdot = joint_velocity(joint, dofs.vel);
        const std::uint64_t p = link_parent(scene, i);
        // A child of the world takes x directly, which saves a product with the identity; entry 0
        // of the output arrays is neither read nor written.
        globals.transforms[i] = p == 0 ? x : x.mul_transform(globals.transforms[p]);
        // The world link does not move.
        links.velocities[i] = p == 0 ? s_qdot : x.apply_motion(links.velocities[p]) + s_qdot;
        links.local_transforms[i] = x;
        links.joint_velocities[i] = s_qdot;
    }
}

vorrik_utils::mem::Guard<std::vector<PluckerTransform>> get_link_transforms_from_dofpos(
    const LowPhyScene& scene, std::span<const float> dof_pos, vorrik_utils::mem::ObjectPools& mems) {
    auto guard = mems.take<std::vector<PluckerTransform>>();
    std::vector<PluckerTransform>& transforms = *guard;
    const std::size_t num_links = scene.links.size();
    transforms.resize(num_links, PluckerTransform::identity());
    if (num_links == 0) return guard;
    // resize fills only the elements it adds, so a reused vector may hold an old value here; the
    // loop overwrites the others.
    transforms[0] = PluckerTransform::identity();
    for (std::size_t i = 1; i < num_links; ++i) {
        const PluckerTransform x = local_transform(link_joint(scene, i), dof_pos, scene.links[i].joint_transform);
        const std::uint64_t p = link_parent(scene, i);
        transforms[i] = p == 0 ? x : x.mul_transform(transforms[p]);
    }
    return guard;
}

}  // namespace rararerud_core::algorithm::forward_kinematics
