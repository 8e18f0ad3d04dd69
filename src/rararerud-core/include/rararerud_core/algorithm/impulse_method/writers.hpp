#pragma once

// Appending one island's constraint rows to the islanded system. A writer is
// made per island; it starts the island's matrix and closes it when it is
// destroyed.

#include "rararerud_core/algorithm/impulse_method/islanded_system.hpp"
#include "rararerud_core/algorithm/impulse_method/row_order.hpp"

#include <cstdint>
#include <optional>
#include <span>

namespace rararerud_core::algorithm::impulse_method {

/// Parameters of one equality row.
struct ForceParams {
    float inv_eff_mass_scale = 1.0f;
    float inv_eff_mass_add = 0.0f;
    float position_error = 0.0f;
};

/// Eight bytes, so that a row's parameters take 36: a pile keeps one record
/// per contact row, and a step's rows stay far below 2^32.
struct TangentFriction {
    /// Build-order index of the normal row.
    std::uint32_t normal_jacobi_index = 0;
    float friction = 0.0f;
};

/// Parameters of one unilateral row.
struct UnilateralForceParams {
    std::optional<TangentFriction> tangent_friction;
    float bounciness = 0.0f;
    float inv_eff_mass_scale = 1.0f;
    float inv_eff_mass_add = 0.0f;
    float velocity_bias = 0.0f;
    float lambda_lower_bound = 0.0f;
    float lambda_upper_bound = 0.0f;
};

/// One row as the building stage hands it over: world DOF columns with their
/// values, and the row's warm-start impulse.
struct ConstraintRow {
    std::span<const std::size_t> dofs;
    std::span<const float> values;
    float impulse = 0.0f;
};

inline constexpr float kWriterZeroThreshold = 1e-10f;

/// Checks a row as the writers do before writing it: every DOF has an
/// island column, columns strictly ascend, values are finite and above
/// `kWriterZeroThreshold` in magnitude.
void check_island_row(std::span<const std::size_t> island_dof_index, const ConstraintRow& row);

/// Appends an equality row's parameters and impulse, not its entries.
void push_equality_row_params(IslandedDynamicSystem& system, const ForceParams& params, float impulse);

/// Appends a unilateral row's parameters and impulse, not its entries; a
/// friction row's normal row is mapped through `row_map` and must lie in the
/// island starting at system row `first_row`.
void push_unilateral_row_params(IslandedDynamicSystem& system, const RowOrder& row_map,
                                std::size_t first_row, const UnilateralForceParams& params, float impulse);

/// The kind in its island of a row whose build-order kind is `kind`: a
/// friction row's normal row mapped through `row_map`, as
/// `push_unilateral_row_params` maps it.
solver::UnilateralRowKind island_row_kind(const RowOrder& row_map, std::size_t first_row,
                                          solver::UnilateralRowKind kind);

/// Makes the normal rows that friction kinds name (system rows, which keep
/// build order) local to the island starting at system row `first_row`, in
/// which they must lie.
void make_friction_rows_island_local(std::span<solver::UnilateralRowKind> kinds, std::size_t first_row);

class IslandEqualityConstraintsWriter {
public:
    /// `island_dof_index` maps a world DOF to its island-local DOF.
    IslandEqualityConstraintsWriter(IslandedDynamicSystem& system, std::span<const std::size_t> island_dof_index,
                                    std::size_t num_dofs);

    /// Appends one row. Entries are checked before anything is written, so a
    /// failed push leaves the system unchanged.
    void push(const ConstraintRow& row, const ForceParams& params);
    std::size_t num_rows() const { return builder_.num_rows(); }

private:
    IslandedDynamicSystem& system_;
    std::span<const std::size_t> island_dof_index_;
    algebra_sparse::CsrMatrixBuilder builder_;
};

class IslandUnilateralConstraintsWriter {
public:
    /// `row_map` maps a build-order row to its system row; `first_row` is the
    /// island's first unilateral system row.
    IslandUnilateralConstraintsWriter(IslandedDynamicSystem& system, std::span<const std::size_t> island_dof_index,
                                      std::size_t num_dofs, const RowOrder& row_map,
                                      std::size_t first_row);

    void push(const ConstraintRow& row, const UnilateralForceParams& params);
    std::size_t num_rows() const { return builder_.num_rows(); }

private:
    IslandedDynamicSystem& system_;
    std::span<const std::size_t> island_dof_index_;
    RowOrder row_map_;
    std::size_t first_row_;
    algebra_sparse::CsrMatrixBuilder builder_;
};

}  // namespace rararerud_core::algorithm::impulse_method
