#pragma once

// Kinematic building blocks of the IK solvers: forward kinematics of a link
// chain on scratch buffers (no world state touched), the end-point Jacobian,
// the six-component pose error (angular first) and joint-limit clamping.

#include <rararerud_core/model/scene.hpp>
#include <rararerud_hl/model/chain.hpp>
#include <tarquen_math/spatial/transform.hpp>
#include <vorrik_utils/error.hpp>
#include <vorrik_utils/mem/object.hpp>

#include <Eigen/Core>
#include <Eigen/Geometry>

#include <optional>
#include <span>
#include <vector>

namespace rararerud_ik::utils {

using rararerud_hl::model::chain::LinkChain;
using rararerud_hl::model::link::Pose;
using tarquen_math::spatial::transform::PluckerTransform;
using Vector6f = Eigen::Matrix<float, 6, 1>;

/// A target pose refused where it enters: its text names the bad value.
class TargetError : public vorrik_utils::Error {
public:
    using vorrik_utils::Error::Error;
};

/// A world-frame target: a position and, optionally, an orientation.
struct SolverTarget {
    std::optional<Eigen::Quaternionf> orientation;
    Eigen::Vector3f position = Eigen::Vector3f::Zero();

    /// The target with `orientation` normalised. `TargetError` for a
    /// non-finite position, or a quaternion of zero or non-finite length,
    /// which would otherwise run the solver on NaN.
    static SolverTarget make(const Eigen::Vector3f& position, const std::optional<Eigen::Quaternionf>& orientation);
};

/// Per chain link its world-to-link transform (chain order, the last the end
/// link's) and per chain DOF its world motion axis, six floats angular first.
/// Both buffers return to the pools of the thread that took them.
struct IkForwardKinematicsResult {
    vorrik_utils::mem::Guard<std::vector<PluckerTransform>> transforms;
    vorrik_utils::mem::Guard<std::vector<float>> axes;
};

/// Forward kinematics of the chain's low links at the chain coordinates `q`,
/// hanging from the world-to-base transform `base`. `q` must hold exactly the
/// chain's coordinates.
IkForwardKinematicsResult ik_forward_kinematics(const rararerud_core::model::scene::LowPhyScene& scene,
                                                const LinkChain& chain, std::span<const float> q,
                                                const PluckerTransform& base, vorrik_utils::mem::ObjectPools& pools);

/// Writes into `column` (six entries) the Jacobian column of a DOF whose
/// world axis is `axis` at the world point `point`: (ω; v + ω × point).
template <class Column>
void jacobian_column(std::span<const float, 6> axis, const Eigen::Vector3f& point, Column&& column) {
    const Eigen::Vector3f w(axis[0], axis[1], axis[2]);
    column.template head<3>() = w;
    column.template tail<3>() = Eigen::Vector3f(axis[3], axis[4], axis[5]) + w.cross(point);
}

/// The 6 × n Jacobian at the world point `point` from the chain's axes, into
/// `out` (resized; capacity kept when n does not change).
void compute_endlink_jacobian(std::span<const float> axes, std::size_t n, const Eigen::Vector3f& point,
                              Eigen::MatrixXf& out);

/// Rotation vector taking `b` to `a`, the shorter way round.
Eigen::Vector3f rotation_error(const Eigen::Quaternionf& a, const Eigen::Quaternionf& b);

/// Rotation error of `a` relative to `b`, then a's position minus b's.
Vector6f compute_error(const Pose& a, const Pose& b);

/// The error of `target` relative to the end effector `link_pose ∘ offset`;
/// zero rotation rows for a target without orientation.
Vector6f compute_target_error(const SolverTarget& target, const Pose& link_pose, const Pose& offset);

/// Clamps the first coordinate of every limited chain joint into its limit,
/// NaN staying NaN. An inverted limit is an `Error` "assertion failed: min <= max".
void ik_limit_dof_pos(const rararerud_core::model::scene::LowPhyScene& scene, const LinkChain& chain,
                      std::span<float> q);

/// Per chain coordinate the bounds the clamp holds it to, ±infinity for a
/// coordinate without a limit; the limits are copied unchecked.
void ik_dof_bounds(const rararerud_core::model::scene::LowPhyScene& scene, const LinkChain& chain,
                   std::span<float> lower, std::span<float> upper);

/// Where a chain is evaluated from: the end effector's offset from the last
/// low link's frame, and the transform the first low link hangs from.
struct ChainFrame {
    Pose offset;
    PluckerTransform base;
};

/// The chain's frame on `model`, with the base from the world's low-level
/// link transforms `globals`. "Empty chain" for a chain without links.
ChainFrame chain_frame(const rararerud_hl::model::viewer::SceneTreeViewer& viewer, const LinkChain& chain,
                       std::span<const PluckerTransform> globals);

}  // namespace rararerud_ik::utils
