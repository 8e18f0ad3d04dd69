#pragma once

// The dense back end of PGS, PVSOR and PSOR: builds the island's Delassus
// matrices, eliminates the equality rows from the unilateral problem by a
// Schur complement, iterates the unilateral impulses and then the equality
// impulses.

#include "rararerud_core/solver/types.hpp"

#include <Eigen/Core>

#include <span>

namespace rararerud_core::solver {

IslandSolverOutput solve_dense(ImpulseDynamicSystem& system);

/// out_i = tolerance / (largest |entry| of column i); NaN entries skipped.
void compute_tol0(const Eigen::Ref<const Eigen::MatrixXf>& matrix, std::span<float> out, float tolerance);

}  // namespace rararerud_core::solver
