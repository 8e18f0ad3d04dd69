#pragma once

// One evaluation of a chain at a candidate position vector, shared by the
// solvers: kinematics, error and the end effector's world point.

#include "rararerud_ik/utils.hpp"

#include <rararerud_hl/model/viewer.hpp>
#include <vorrik_utils/check.hpp>

#include <algorithm>

namespace rararerud_ik::detail {

struct Evaluation {
    utils::IkForwardKinematicsResult kinematics;
    /// Weighted.
    utils::Vector6f error;
    Eigen::Vector3f point;
};

inline Evaluation evaluate(const rararerud_core::model::scene::LowPhyScene& scene, const utils::LinkChain& chain,
                           std::span<const float> q, const utils::ChainFrame& frame, const utils::SolverTarget& target,
                           const utils::Vector6f& weights, vorrik_utils::mem::ObjectPools& pools) {
    auto kinematics = utils::ik_forward_kinematics(scene, chain, q, frame.base, pools);
    const utils::Pose link = rararerud_hl::model::viewer::pose_of(kinematics.transforms->back());
    const utils::Vector6f error = weights.cwiseProduct(utils::compute_target_error(target, link, frame.offset));
    const Eigen::Vector3f point = link.translation + link.rotation * frame.offset.translation;
    return {std::move(kinematics), error, point};
}

/// The chain's coordinate count, which `initial` must match.
inline void check_initial(const utils::LinkChain& chain, std::span<const float> initial) {
    if (chain.low_links.empty()) throw vorrik_utils::Error("Empty chain");
    vorrik_utils::check::eq(initial.size(), chain.dof_pos_indices.size());
}

/// `source` copied into a pooled list.
inline vorrik_utils::mem::Guard<std::vector<float>> pooled_copy(std::span<const float> source,
                                                                vorrik_utils::mem::ObjectPools& pools) {
    auto out = pools.take_sized<float>(source.size());
    std::copy(source.begin(), source.end(), out->begin());
    return out;
}

}  // namespace rararerud_ik::detail
