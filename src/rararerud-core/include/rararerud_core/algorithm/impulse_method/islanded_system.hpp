#pragma once

// The per-step store of all constraint islands of one world. The building
// stage resets it, copies DOF data and mass blocks in and pushes rows through
// the island writers; the solving stage calls `solve` and reads velocities and
// accelerations back. Buffers keep their capacity from step to step.

#include "rararerud_core/algorithm/impulse_method/backend.hpp"
#include "rararerud_core/algorithm/impulse_method/report.hpp"
#include "rararerud_core/solver/types.hpp"

#include <algebra_sparse/cs_vec_set.hpp>
#include <algebra_sparse/csr.hpp>

#include <cstdint>
#include <vector>

namespace rararerud_core::algorithm::impulse_method {

/// One island's share of the total arrays; offsets count from the start of
/// each total array.
struct IslandPartition {
    std::size_t dof_offset = 0;
    std::size_t num_dofs = 0;
    std::size_t massgroup_offset = 0;
    /// The island owns num_massgroups + 1 entries of the block-offset arrays.
    std::size_t num_massgroups = 0;
    std::size_t mass_element_offset = 0;
    std::size_t num_mass_elements = 0;
    std::size_t unilateral_row_offset = 0;
    std::size_t num_unilateral_rows = 0;
    std::size_t equality_row_offset = 0;
    std::size_t num_equality_rows = 0;
    std::size_t damping_force_offset = 0;
    std::size_t num_damping_forces = 0;
    std::uint8_t has_joint_damping = 0;
};

struct UnilateralConstraints {
    algebra_sparse::CsrMatrixSet matrices;  // one per island
    std::vector<float> bounciness;
    std::vector<float> position_error;
    std::vector<float> inv_eff_mass_scale;
    std::vector<float> inv_eff_mass_add;
    std::vector<float> lambda_lower_bound;
    std::vector<float> lambda_upper_bound;
    std::vector<solver::UnilateralRowKind> tangent_friction;

    /// Island `island`'s view, per-row lists cut to [first_row, end_row).
    solver::UnilateralConstraintsView view(std::size_t island, std::size_t first_row, std::size_t end_row) const;
    void clear();
};

struct EqualityConstraints {
    algebra_sparse::CsrMatrixSet matrices;  // one per island
    std::vector<float> position_error;
    std::vector<float> inv_eff_mass_scale;
    std::vector<float> inv_eff_mass_add;

    solver::EqualityConstraintsView view(std::size_t island, std::size_t first_row, std::size_t end_row) const;
    void clear();
};

/// The implicit damping rows of all islands, one sparse row per force over
/// the DOFs of one mass group.
struct IslandedImplicitDampingForces {
    std::vector<float> coefficients;
    algebra_sparse::CsVecSet jacobians;
    /// Island-local mass-group index of each force.
    std::vector<std::size_t> articulation_indices;

    /// Appends one force (columns local to the mass group, ascending, entries
    /// above 1e-4 in magnitude, below `dim`). A failed push changes nothing; a
    /// force without entries is not recorded. Returns whether it was recorded.
    bool push(std::size_t mass_group, float coefficient, std::size_t dim, std::span<const std::size_t> columns,
              std::span<const float> values);
    std::size_t size() const { return coefficients.size(); }
    /// Forces [first, first + count) as the solver sees them.
    solver::DampingView view(std::size_t first, std::size_t count) const;
    void clear();
};

struct IslandSolveParams {
    solver::SolverOptions options;
    float dt = 0.0f;
    SolverBackend backend = SolverBackend::Automatic;
};

/// Every island of one world in one store: per-DOF and per-row arrays with
/// the islands in order, each island's share of them in `partitions`.
struct IslandedDynamicSystem {
    // Total DOF arrays, islands in order.
    std::vector<float> v;
    std::vector<float> acceleration;
    std::vector<float> explicit_force;
    std::vector<float> explicit_acceleration;
    std::vector<float> bias_force;
    std::vector<float> joint_damping;
    // Impulses, one per row of all islands.
    std::vector<float> lambda;
    std::vector<float> eq_lambda;
    UnilateralConstraints unilateral;
    EqualityConstraints equality;
    std::vector<IslandPartition> partitions;
    std::vector<double> prefix_cost_sums;
    std::vector<solver::IslandSolverOutput> outputs;
    // Mass-matrix storage: dense column-major blocks, per island a 0 followed
    // by running sums in the block-offset arrays.
    std::vector<float> mass_matrix;
    std::vector<std::size_t> block_row_offsets;
    std::vector<std::size_t> block_element_offsets;
    std::vector<std::size_t> elimination_parents;
    std::vector<std::size_t> row_to_block;
    IslandedImplicitDampingForces damping;

    /// Sizes the DOF arrays and the mass storage (new entries 0) and empties
    /// rows, impulses, block offsets, damping forces, island records and
    /// outputs, keeping capacity; the building stage then adds the islands.
    void reset(std::size_t num_dofs, std::size_t num_mass_elements);

    /// Solves every island; with a report, fills its summary and island list.
    void solve(const IslandSolveParams& params, SolveConstraintsReport* report = nullptr);
};

}  // namespace rararerud_core::algorithm::impulse_method
