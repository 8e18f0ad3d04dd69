#pragma once

// Damped-least-squares IK with a Levenberg-Marquardt trust-region rule:
// every trial is clamped to the joint limits and the best trial is returned.
// No world state is written.

#include "rararerud_ik/utils.hpp"

#include <rararerud_hl/model/viewer.hpp>

#include <cstddef>

namespace rararerud_ik::damped_least_squares {

using utils::ChainFrame;
using utils::SolverTarget;

struct DlsIkSolver {
    /// Accepted steps at most.
    std::size_t max_iter = 100;
    float tolerance = 1e-3f;
    /// Ignored (1.0) with `adaptive_damping`.
    float step_size = 0.5f;
    /// Initial λ; λ² is added to the normal equations' diagonal.
    float damping = 1e-3f;
    float position_weight = 1.0f;
    float orientation_weight = 1.0f;
    bool adaptive_damping = true;
};

struct IkResult {
    vorrik_utils::mem::Guard<std::vector<float>> positions;
    std::size_t iterations = 0;
    float residual = 0.0f;
    /// Trials evaluated, accepted or not.
    std::size_t evaluations = 0;
};

/// Bounds of λ and the evaluation budget per accepted step.
inline constexpr float kMinDamping = 1e-7f;
inline constexpr float kMaxDamping = 1e4f;
inline constexpr std::size_t kEvaluationsPerIteration = 3;

/// Solves from `initial` (exactly the chain's coordinates) towards `target`.
IkResult damped_least_squares_ik(const rararerud_hl::model::viewer::SceneTreeViewer& viewer, const utils::LinkChain& chain,
                                 std::span<const float> initial, const ChainFrame& frame, const SolverTarget& target,
                                 const DlsIkSolver& settings, vorrik_utils::mem::ObjectPools& pools);

}  // namespace rararerud_ik::damped_least_squares
