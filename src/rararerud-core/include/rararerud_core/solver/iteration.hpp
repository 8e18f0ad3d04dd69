#pragma once

// Repeating sweeps until they converge, reach the cap or hit a non-finite
// update.

#include "rararerud_core/solver/types.hpp"

#include <lin_eq_solver/problem.hpp>

#include <cstdint>

namespace rararerud_core::solver {

/// `step()` -> `lin_eq_solver::StepOutcome`. A non-finite step ends the
/// iteration with `discoverage` and the last finite residual.
template <class Step>
IslandIterationResult iterate(std::uint64_t cap, Step&& step) {
    if (cap == 0) return {};
    lin_eq_solver::StepOutcome outcome = step();
    if (outcome.status == lin_eq_solver::kNonFinite) return {1, 0.0f, true};
    std::uint64_t k = 1;
    while (true) {
        const float residual = outcome.max_delta;
        if (outcome.status == lin_eq_solver::kConverged) return {k, residual, false};
        if (k == cap) return {cap, residual, false};
        outcome = step();
        ++k;
        if (outcome.status == lin_eq_solver::kNonFinite) return {k, residual, true};
    }
}

}  // namespace rararerud_core::solver
