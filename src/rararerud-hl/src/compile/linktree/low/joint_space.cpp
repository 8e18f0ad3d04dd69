/*
 * Refuses a model in which a joint or free base could turn about an axis that carries no
 * rotational inertia. Link inertias are first summed from the last link to the first into one
 * world-frame composite per subtree, and each kept link's joints are then tested against the
 * composite of that link. This relies on parents preceding their children and on poses, links and
 * merge results sharing one index. A failure is thrown as a compile error that gives the axis in
 * the link's own frame.
 */
#include "rararerud_hl/compile/linktree/low/joint_space.hpp"

#include "rararerud_hl/compile/linktree/low/composite.hpp"

#include "rararerud_hl/error.hpp"

#include <vorrik_utils/check.hpp>
#include <vorrik_utils/format.hpp>

#include <Eigen/Eigenvalues>
#include <fmt/format.h>

#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rararerud_hl::compile::linktree::low::joint_space {

namespace {

using merge::Kept;
using merge::KinematicTreeMergeResult;
using merge::RigidBodyInertia;
using model::apparent::ApparentModel;
using model::apparent::BodyKind;
using tarquen_scene_descriptor::multibody::JointType;

// Relative to the largest moment, so the test does not depend on the size of the body: with a
// largest moment of 2.0, anything up to 0.000002 counts as none.
constexpr double kRelativeTolerance = 1e-6;

/// Each link with everything below it, merged links counted in their targets.
std::vector<Composite> subtree_composites(const ApparentModel& apparent, const KinematicTreeMergeResult& merged,
                                          std::span<const model::link::Pose> poses) {
    std::vector<Composite> composites(apparent.links.size());
    // Children come after their parents, so one backward pass sums subtrees.
    for (std::size_t e = apparent.links.size(); e-- > 0;) {
        // A merged link is skipped here because its inertia is already part of its target's. The
        // kept inertia is in the link's frame and needs the link's pose to reach the world frame.
        if (const auto* kept = std::get_if<Kept>(&merged.links[e])) composites[e].add(in_world(kept->inertia, poses[e]));
        // Done for merged links as well: they have no inertia of their own left, but they pass on
        // the sum of any moving links below them.
        if (const auto& parent = apparent.links[e].parent) composites[*parent].add(composites[e]);
    }
    return composites;
}

/// Whether an inertia `about` an axis is none, next to the largest moment of
/// the inertia it was taken from.
bool vanishes(double about, double largest) { return !(about > kRelativeTolerance * largest && about > 0.0); }

/// The direction about which `k` holds no inertia, if there is one.
std::optional<Eigen::Vector3d> singular_direction(const Eigen::Matrix3d& k) {
    const Eigen::SelfAdjointEigenSolver<Eigen::Matrix3d> solver(k);
    // A matrix of zeros counts as singular too, because vanishes also asks for a value above zero.
    if (!vanishes(solver.eigenvalues().minCoeff(), solver.eigenvalues().maxCoeff())) return std::nullopt;
    // The solver sorts eigenvalues in increasing order, so column 0 belongs to the smallest one.
    return solver.eigenvectors().col(0);
}

[[noreturn]] void refuse(const model::link::ApparentLink& link, std::size_t index, Eigen::Vector3d axis,
                         const std::string& joint) {
    // An axis and its opposite are one axis: shown with its largest component positive.
    Eigen::Index largest = 0;
    // The sign of an eigenvector is arbitrary, so it is fixed here to keep the message stable:
    // (0.1, -0.9, 0) is shown as (-0.1, 0.9, 0).
    axis.cwiseAbs().maxCoeff(&largest);
    if (axis[largest] < 0.0) axis = -axis;
    // Rounding of the eigen solver is not shown.
    axis = axis.unaryExpr([](double v) { return std::abs(v) < 1e-6 ? 0.0 : v; });
    // Adding positive zero turns a negative zero into a positive one, which keeps a stray minus
    // sign out of the message.
    const float listed[] = {float(axis.x()) + 0.0f, float(axis.y()) + 0.0f, float(axis.z()) + 0.0f};
    throw error::CompileError(error::CompileError::InvalidInertia{
        fmt::format("joint-space inertia is singular about the axis {} of {}",
                    vorrik_utils::format::list(listed, vorrik_utils::format::debug_f32), joint),
        link.name, std::nullopt, index});
}

std::string joint_label(const std::optional<std::string>& name, std::string_view fallback) {
    return name ? fmt::format("joint `{}`", *name) : std::string(fallback);
}

// Tests each joint on its own, with everything below the link taken as one rigid body that turns
// about that joint's anchor.
void check_joints(const ApparentModel& apparent, std::size_t index, const Composite& composite,
                  const model::link::Pose& pose) {
    const auto& link = apparent.links[index];
    const Eigen::Matrix3d r = pose.rotation.toRotationMatrix().cast<double>();
    for (std::size_t j = link.joints->first; j < link.joints->first + link.joints->count; ++j) {
        const auto& joint = vorrik_utils::check::at(apparent.joints, j);
        // A slide moves the whole carried mass, which a moving link has.
        if (joint.type_ == JointType::Slide) continue;
        const Eigen::Vector3d p = pose.rotation.cast<double>() * joint.pos.cast<double>() + pose.translation.cast<double>();
        // Armature adds to every diagonal entry and can rescue a joint that carries no inertia:
        // with a zero matrix and an armature of 0.01, the moment about the axis and the largest
        // moment are both 0.01, and the joint passes.
        const Eigen::Matrix3d k = composite.about(p) + double(joint.armature) * Eigen::Matrix3d::Identity();
        if (joint.type_ == JointType::Ball) {
            if (const auto direction = singular_direction(k)) {
                // The direction was found in world axes; the transposed rotation brings it back to
                // the link's axes, in which the user wrote the model.
                refuse(link, index, r.transpose() * *direction, joint_label(joint.name, "its ball joint"));
            }
            continue;
        }
        // An axis without a direction is refused where the joint is built.
        const double length = joint.axis.cast<double>().norm();
        if (!(length > 0.0) || !std::isfinite(length)) continue;
        const Eigen::Vector3d axis = joint.axis.cast<double>() / length;
        const Eigen::Vector3d a = r * axis;
        const Eigen::SelfAdjointEigenSolver<Eigen::Matrix3d> moments(k, Eigen::EigenvaluesOnly);
        // Only the moment about the joint's own axis matters here. With moments (1, 1, 0), a hinge
        // along z is refused while a hinge along x passes.
        if (vanishes(a.dot(k * a), moments.eigenvalues().maxCoeff())) {
            refuse(link, index, axis, joint_label(joint.name, "its joint"));
        }
    }
}

}  // namespace

void check_joint_space_inertia(const ApparentModel& apparent, const KinematicTreeMergeResult& merged,
                               std::span<const model::link::Pose> poses) {
    vorrik_utils::check::eq(poses.size(), apparent.links.size());
    const std::vector<Composite> composites = subtree_composites(apparent, merged, poses);
    for (std::size_t i = 0; i < apparent.links.size(); ++i) {
        // A merged link has no body of its own; its inertia is judged as part of its target.
        if (!std::holds_alternative<Kept>(merged.links[i])) continue;
        const auto& link = apparent.links[i];
        if (link.joints) check_joints(apparent, i, composites[i], poses[i]);
        const auto& body = vorrik_utils::check::at(apparent.bodies, link.body);
        if (link.parent || body.kind != BodyKind::Floating || !body.floating_base) continue;
        const auto& base = vorrik_utils::check::at(apparent.floating_bases, *body.floating_base);
        // A free base can also translate, so its inertia is taken about the composite's center and
        // not about the link origin. Distance from the origin therefore cannot make a point mass
        // look as if it had rotational inertia.
        const Eigen::Matrix3d k =
            composites[i].about_center + double(base.armature) * Eigen::Matrix3d::Identity();
        if (const auto direction = singular_direction(k)) {
            const Eigen::Matrix3d r = poses[i].rotation.toRotationMatrix().cast<double>();
            refuse(link, i, r.transpose() * *direction, joint_label(base.name, "the free joint"));
        }
    }
}

}  // namespace rararerud_hl::compile::linktree::low::joint_space
