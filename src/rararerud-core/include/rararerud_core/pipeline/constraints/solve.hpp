#pragma once

// The constraint-solving stage: solves the islanded system that
// `BuildConstraints` assembled, scatters the end-of-step velocities and
// accelerations back to the world, integrates positions with them
// (semi-implicit Euler; a fast-turning floating articulation drifts along
// its free flow instead) and hands every active plug-in its solved impulses.

#include "rararerud_core/algorithm/impulse_method/islanded_system.hpp"
#include "rararerud_core/graph/step_context.hpp"
#include "rararerud_core/model/options.hpp"

#include "vorrik_utils/mem/object.hpp"

namespace rararerud_core::pipeline::constraints {

/// Reads scratch `ConstraintData`, `ConstraintIslandHierarchy`,
/// `ConstraintPluginData`, world `InertiaMatrixBiasForce` (`free_flow`);
/// writes world `DofKinematics`,
/// `SolveConstraintsReport` and the plug-ins' warm-start slots (docs/step.md).
struct SolveConstraints {
    void run_with_mems(graph::StepContext ctx, vorrik_utils::mem::ObjectPools& mems) const;
};

/// The solve parameters of `options` with the matrix back end `backend`.
algorithm::impulse_method::IslandSolveParams solve_params(const model::options::Options& options,
                                                          algorithm::impulse_method::SolverBackend backend);

/// The solve parameters of `options`, with the matrix back end read from
/// `RARARERUD_SOLVER_BACKEND` on the calling thread: exactly "sparse" or
/// "dense" forces that back end, anything else leaves the choice to the solver.
algorithm::impulse_method::IslandSolveParams solve_params(const model::options::Options& options);

}  // namespace rararerud_core::pipeline::constraints
