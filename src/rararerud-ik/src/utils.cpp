/*
 * Turns chain coordinates into link transforms, motion axes and pose errors, and holds the
 * coordinates to their limits. The solvers take a base and offset from chain_frame, run
 * ik_forward_kinematics on a candidate, feed the axes to compute_endlink_jacobian and the last
 * link's pose to compute_target_error. Coordinates are packed in chain order, so both the
 * kinematics and the limit walk count them with a running cursor over the low links. Nothing here
 * writes to the scene.
 */
#include "rararerud_ik/utils.hpp"

#include <rararerud_core/algorithm/forward_kinematics.hpp>
#include <rararerud_core/model/joint.hpp>
#include <rararerud_hl/model/viewer.hpp>
#include <vorrik_utils/check.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace rararerud_ik::utils {

namespace {

using rararerud_core::model::joint::LowJoint;
using rararerud_core::model::scene::LowPhyScene;

bool finite(const Eigen::Vector3f& v) { return v.allFinite(); }

}  // namespace

SolverTarget SolverTarget::make(const Eigen::Vector3f& position, const std::optional<Eigen::Quaternionf>& orientation) {
    if (!finite(position)) {
        throw TargetError(fmt::format("target position must be finite, got [{}, {}, {}]", position.x(), position.y(),
                                      position.z()));
    }
    SolverTarget out;
    out.position = position;
    if (orientation) {
        const float norm = orientation->norm();
        // The length is computed from squares in 32-bit floats, so finite entries near 1e20
        // overflow to infinity and are refused, and entries near 1e-30 underflow to zero and are
        // refused too.
        if (!std::isfinite(norm) || norm == 0.0f) {
            // Eigen stores the coefficients as x, y, z, w, so the message lists w last.
            const auto& c = orientation->coeffs();
            throw TargetError(fmt::format(
                "target quaternion must have a finite non-zero length, got [{}, {}, {}, {}]", c[0], c[1], c[2], c[3]));
        }
        out.orientation = orientation->normalized();
    }
    return out;
}

IkForwardKinematicsResult ik_forward_kinematics(const LowPhyScene& scene, const LinkChain& chain,
                                                std::span<const float> q, const PluckerTransform& base,
                                                vorrik_utils::mem::ObjectPools& pools) {
    IkForwardKinematicsResult out{pools.take<std::vector<PluckerTransform>>(), pools.take<std::vector<float>>()};
    std::vector<PluckerTransform>& transforms = *out.transforms;
    std::vector<float>& axes = *out.axes;
    // Sized once before the loop, because previous points into this list and growing it later
    // could leave that pointer dangling.
    transforms.resize(chain.low_links.size(), PluckerTransform::identity());
    std::uint64_t cursor = 0;
    const PluckerTransform* previous = &base;
    for (std::size_t i = 0; i < chain.low_links.size(); ++i) {
        const std::uint64_t l = chain.low_links[i];
        // The joint read at the chain's own cursor rather than the model's coordinate index.
        LowJoint joint = rararerud_core::algorithm::forward_kinematics::link_joint(scene, l);
        // Checked before joint_transform reads q. The joint is a copy, so moving its index to the
        // cursor leaves the scene alone: a joint at coordinate 9 of the model that comes second
        // after a one-coordinate joint reads q[1].
        vorrik_utils::check::range(cursor, joint.num_pos(), q.size());
        joint.dof_pos_index = cursor;
        cursor += joint.num_pos();
        const PluckerTransform x = rararerud_core::algorithm::forward_kinematics::joint_transform(joint, q).mul_transform(
            scene.link_at(l).joint_transform);
        // The product applies the previous link's world transform first, then the step to this
        // link. This relies on each low link in the chain following its parent.
        transforms[i] = x.mul_transform(*previous);
        previous = &transforms[i];
        // Unlike the coordinates, the axes are looked up by the model's own DOF index: DOF 4
        // starts at float 24.
        for (std::uint64_t d = joint.dof_vel_index; d < joint.dof_vel_index + joint.num_dof(); ++d) {
            const auto local = vorrik_utils::check::slice(scene.local_dof_axes, 6 * d, 6);
            const auto world = transforms[i].inverse_apply_motion(
                {{local[0], local[1], local[2]}, {local[3], local[4], local[5]}});
            // Axes are appended, so the pooled list has to start empty for the chain's DOF j to
            // sit at 6·j.
            for (int c = 0; c < 6; ++c) axes.push_back(world[c]);
        }
    }
    return out;
}

void compute_endlink_jacobian(std::span<const float> axes, std::size_t n, const Eigen::Vector3f& point,
                              Eigen::MatrixXf& out) {
    // Covers every subspan below: seven DOFs need 42 floats.
    vorrik_utils::check::range(0, 6 * n, axes.size());
    out.resize(6, static_cast<Eigen::Index>(n));
    for (std::size_t j = 0; j < n; ++j) {
        jacobian_column(axes.subspan(6 * j).first<6>(), point, out.col(static_cast<Eigen::Index>(j)));
    }
}

Eigen::Vector3f rotation_error(const Eigen::Quaternionf& a, const Eigen::Quaternionf& b) {
    // The conjugate is the inverse only for unit quaternions, so both inputs must be normalised.
    const Eigen::Quaternionf e = a * b.conjugate();
    Eigen::Vector3f v = e.vec();
    // A quaternion and its negative are the same rotation. For 270° about z, w is -0.707 and z is
    // 0.707; flipping z gives atan2(0.707, 0.707) · 2 = 90° about -z.
    if (e.w() < 0.0f) v = -v;
    const float squared = v.squaredNorm();
    // Equal orientations would otherwise divide zero by zero below. NaN also fails the comparison
    // and gives a zero error.
    if (!(squared > 0.0f)) return Eigen::Vector3f::Zero();
    const float length = std::sqrt(squared);
    return 2.0f * std::atan2(length, std::abs(e.w())) * v / length;
}

Vector6f compute_error(const Pose& a, const Pose& b) {
    Vector6f out;
    out << rotation_error(a.rotation, b.rotation), a.translation - b.translation;
    return out;
}

Vector6f compute_target_error(const SolverTarget& target, const Pose& link_pose, const Pose& offset) {
    // The offset is expressed in the link's frame, so it goes on the right. The errors are target
    // minus effector, which lets the solvers add their step.
    const Pose effector = link_pose.compose(offset);
    Vector6f out;
    out << (target.orientation ? rotation_error(*target.orientation, effector.rotation) : Eigen::Vector3f::Zero()),
        target.position - effector.translation;
    return out;
}

namespace {

// Calls `fn(coordinate, limit)` for the first coordinate of every limited
// one-coordinate joint of the chain; only those index the hinge and slide
// limits. `q_size` must be the chain's coordinate count.
template <class Fn>
void for_each_limited_coordinate(const LowPhyScene& scene, const LinkChain& chain, std::size_t q_size, Fn&& fn) {
    std::uint64_t cursor = 0;
    for (const std::uint64_t l : chain.low_links) {
        const LowJoint& joint = rararerud_core::algorithm::forward_kinematics::link_joint(scene, l);
        // The cursor names a coordinate here, while limit_index picks the limit; the two need not
        // agree.
        if (joint.num_pos() == 1 && joint.limit_index != rararerud_core::kNoIndex) {
            fn(static_cast<std::size_t>(cursor), vorrik_utils::check::at(scene.dof_constraints.dof_limits, joint.limit_index));
        }
        // Advances for unlimited joints as well: after a joint with seven coordinates the next one
        // starts at 7.
        cursor += joint.num_pos();
    }
    vorrik_utils::check::eq(cursor, q_size);
}

}  // namespace

void ik_limit_dof_pos(const LowPhyScene& scene, const LinkChain& chain, std::span<float> q) {
    // The negated comparison refuses a NaN limit as well as an inverted one. With limits -1 and 1,
    // a value of 1.3 becomes 1.
    for_each_limited_coordinate(scene, chain, q.size(), [&](std::size_t i, const auto& limit) {
        // Model data, not an invariant of this code: an error for the caller, not an abort.
        if (!(limit.lower <= limit.upper)) throw vorrik_utils::Error("assertion failed: min <= max");
        float& value = vorrik_utils::check::at(q, i);
        if (value < limit.lower) value = limit.lower;
        if (value > limit.upper) value = limit.upper;
    });
}

void ik_dof_bounds(const LowPhyScene& scene, const LinkChain& chain, std::span<float> lower, std::span<float> upper) {
    vorrik_utils::check::eq(lower.size(), upper.size());
    // Infinite defaults let a solver compare every coordinate with its bounds: a finite value
    // never sits on an infinite bound, so an unlimited coordinate is never taken as blocked.
    std::fill(lower.begin(), lower.end(), -std::numeric_limits<float>::infinity());
    std::fill(upper.begin(), upper.end(), std::numeric_limits<float>::infinity());
    for_each_limited_coordinate(scene, chain, lower.size(), [&](std::size_t i, const auto& limit) {
        vorrik_utils::check::at(lower, i) = limit.lower;
        vorrik_utils::check::at(upper, i) = limit.upper;
    });
}

ChainFrame chain_frame(const rararerud_hl::model::viewer::SceneTreeViewer& viewer, const LinkChain& chain,
                       std::span<const PluckerTransform> globals) {
    if (chain.low_links.empty() || chain.links.empty()) throw vorrik_utils::Error("Empty chain");
    ChainFrame out;
    const auto& map = vorrik_utils::check::at(viewer.apparent().link_low_maps, chain.links.back());
    // The end link's own offset from its low link comes first, then the chain's extra offset,
    // which is given in the end link's frame.
    if (map.offset) out.offset = rararerud_hl::model::viewer::pose_of(*map.offset);
    if (chain.end_effector_offset) out.offset = out.offset.compose(*chain.end_effector_offset);
    // The first low link's parent lies outside the chain, so its transform is read from the world
    // and stays fixed during a solve. Without a parent, or with parent 0, globals is not read and
    // base keeps its default.
    const auto& parent = viewer.scene().link_at(chain.low_links.front()).parent;
    if (parent && *parent != 0) out.base = vorrik_utils::check::at(globals, *parent);
    return out;
}

}  // namespace rararerud_ik::utils
