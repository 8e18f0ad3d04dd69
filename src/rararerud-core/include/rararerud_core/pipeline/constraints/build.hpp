#pragma once

// The constraint-building stage: every active constraint plug-in appends its
// rows, then the step's islanded system is assembled: per island its DOF
// vectors, one dense mass block per mass group, the implicit damping rows
// and every constraint row with island-local columns.

#include "rararerud_core/data/kinematics.hpp"
#include "rararerud_core/graph/step_context.hpp"
#include "rararerud_core/model/scene.hpp"
#include "rararerud_core/pipeline/constraints/constraints.hpp"
#include "rararerud_core/pipeline/constraints/island.hpp"
#include "rararerud_core/pipeline/explicit_force.hpp"
#include "rararerud_core/pipeline/implicit_damping_force.hpp"
#include "rararerud_core/pipeline/inertia_force.hpp"

#include "vorrik_utils/mem/object.hpp"

#include <optional>

namespace rararerud_core::pipeline::constraints {

/// Reads world `DofKinematics`, `InertiaMatrixBiasForce` and the scratch of
/// the stages before; writes scratch `ConstraintData`, `ConstraintPluginData`
/// and world `BuildConstraintReport` (docs/step.md).
struct BuildConstraints {
    void run_with_mems(graph::StepContext ctx, vorrik_utils::mem::ObjectPools& mems) const;
};

/// What the assembly reads besides the rows.
struct AssemblyInputs {
    const model::scene::LowPhyScene& scene;
    const island::ConstraintIslandHierarchy& hierarchy;
    const data::kinematics::DofKinematics& dofs;
    const inertia_force::InertiaMatrixBiasForce& inertia;
    const explicit_force::ExplicitForceData& explicit_forces;
    const implicit_damping_force::ImplicitDampingForces& damping_forces;
    const implicit_damping_force::MassGroupToDampingForces& damping_groups;
    /// The step's back end when the caller forced one; else the environment
    /// is read, and only when an island is too large for a dense back end.
    std::optional<algorithm::impulse_method::SolverBackend> backend{};
};

/// Fills `out.system` and the four remap lists from the rows in `out.buffers`.
/// Rows are grouped by island (keeping their build order within an island),
/// each row's island being that of its first entry's DOF; a row's entries
/// are handed to the island in ascending island-local column order, whatever
/// order the island layout gives its DOFs. A row reaching into a second
/// island, DOFs not covered by the islands and inconsistent inputs are
/// broken invariants. An island too large for a forced dense back end is
/// refused before any of its rows is copied. When every row of a kind keeps
/// its build position (one island holds them all, for example a pile), the
/// islands' matrix takes that kind's buffer entries in place rather than a
/// copy: the buffer lends them (`swap_entries`), and its parameter lists
/// (`swap_params`), until the next build.
void assemble_islanded_system(const AssemblyInputs& in, ConstraintData& out,
                              vorrik_utils::mem::ObjectPools& mems);

/// Gives the buffers back the entry and parameter lists lent to the islanded
/// system, as they were pushed, so a step's rows reuse them; done before the
/// buffers are reset.
void take_back_lent_entries(ConstraintData& data);

}  // namespace rararerud_core::pipeline::constraints
