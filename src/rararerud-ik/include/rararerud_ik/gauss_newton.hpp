#pragma once

// Undamped Gauss-Newton IK through the Jacobian's pseudo-inverse, a fixed
// step factor and limit clamping after each step; the last iterate is returned.

#include "rararerud_ik/damped_least_squares.hpp"

namespace rararerud_ik::gauss_newton {

using damped_least_squares::IkResult;

struct GaussNewtonIkSolver {
    std::size_t max_iter = 100;
    float step_size = 0.5f;
    float tolerance = 1e-3f;
};

/// Singular values of the Jacobian not above this count as zero.
inline constexpr float kSingularThreshold = 1e-3f;

IkResult gauss_newton_ik(const rararerud_hl::model::viewer::SceneTreeViewer& viewer, const utils::LinkChain& chain,
                         std::span<const float> initial, const utils::ChainFrame& frame,
                         const utils::SolverTarget& target, const GaussNewtonIkSolver& settings,
                         vorrik_utils::mem::ObjectPools& pools);

}  // namespace rararerud_ik::gauss_newton
