#pragma once

// One island as every impulse-method back end sees it, and what a back end
// reports back for it.

#include <algebra_sparse/cs_vec_set.hpp>
#include <algebra_sparse/csr.hpp>
#include <algebra_sparse/diagonal_block.hpp>
#include <vorrik_utils/mem/object.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace rararerud_core::solver {

enum class SolverType : std::uint8_t { PGS = 0, PVSOR = 1, PSOR = 2, Newton = 3 };

/// "PGS", "PVSOR", "PSOR" or "Newton".
std::string_view debug_name(SolverType type);

/// How an island's impulses are iterated: the method, at most
/// `max_iterations` iterations, the relaxation factor of the over-relaxed
/// methods and the convergence tolerance.
struct SolverOptions {
    std::uint64_t max_iterations = 0;
    float relaxation = 1.0f;
    float tolerance = 0.0f;
    SolverType solver_type = SolverType::PGS;
};

/// A unilateral row is a plain (`Normal`) row or the friction row of a
/// contact, bounded by its coefficient times the impulse of its normal row.
/// One per unilateral row: the tag sits in the padding after the friction,
/// so a row's kind takes 16 bytes.
struct UnilateralRowKind {
    enum class Tag : std::uint8_t { Normal = 0, CoulombTangent = 1 };
    /// Island-local index of the normal row (CoulombTangent only), in four
    /// bytes: a pile keeps one kind per contact row.
    std::uint32_t normal_jacobi_index = 0;
    float friction = 0.0f;
    Tag tag = Tag::Normal;

    static UnilateralRowKind normal() { return {}; }
    static UnilateralRowKind coulomb_tangent(std::uint64_t normal_row, float friction) {
        return {algebra_sparse::narrow_index(normal_row), friction, Tag::CoulombTangent};
    }
    bool is_tangent() const { return tag == Tag::CoulombTangent; }
};

/// Rows that push but never pull: limits, contact normals and friction.
struct UnilateralConstraintsView {
    algebra_sparse::CsrMatrixView jacobian;
    std::span<const UnilateralRowKind> tangent_friction;
    std::span<const float> bounciness;
    std::span<const float> position_error;
    std::span<const float> inv_eff_mass_scale;
    std::span<const float> inv_eff_mass_add;
    std::span<const float> lambda_lower_bound;
    std::span<const float> lambda_upper_bound;

    std::size_t num_rows() const { return jacobian.nrows(); }
    /// Every per-row list holds one entry per Jacobian row.
    void assert_valid() const;
};

/// Rows that hold a value in both directions.
struct EqualityConstraintsView {
    algebra_sparse::CsrMatrixView jacobian;
    std::span<const float> position_error;
    std::span<const float> inv_eff_mass_scale;
    std::span<const float> inv_eff_mass_add;

    std::size_t num_rows() const { return jacobian.nrows(); }
};

struct ConstraintsView {
    UnilateralConstraintsView unilateral;
    EqualityConstraintsView equality;
};

/// Implicit generalised damping forces: force k is the sparse row j_k over the
/// DOFs of one mass group (columns counted from the group's first DOF) with
/// coefficient c_k, and acts as -c_k j_k (j_k . v).
struct DampingView {
    std::span<const algebra_sparse::SparseIndex> col_indices;  // shared pools, not cut to the island
    std::span<const float> values;
    std::span<const std::size_t> dims;
    std::span<const algebra_sparse::CsVecRange> ranges;
    std::span<const std::size_t> articulation_indices;
    std::span<const float> coefficients;

    std::size_t num_damping_forces() const { return coefficients.size(); }
    algebra_sparse::CsVecView force(std::size_t k) const;
    void validate(std::size_t num_mass_groups) const;
};

/// One island as a back end solves it: its mass matrix, forces and constraint
/// rows in, its velocities, accelerations and impulses out, each span the
/// island's cut of its world's arrays.
struct ImpulseDynamicSystem {
    std::optional<std::span<const float>> joint_damping;
    SolverOptions options;
    algebra_sparse::DiagonalBlockMatrixViewMut mass_matrix;
    std::span<std::size_t> elimination_parents;
    DampingView damping;
    vorrik_utils::mem::ObjectPools& pool;
    std::span<const float> bias_force;
    std::optional<ConstraintsView> constraints;
    /// Velocity at the start of the step in, after the step out.
    std::span<float> v;
    std::span<float> acceleration;
    std::span<const float> explicit_force;
    std::span<const float> explicit_acceleration;
    /// Warm start in, solution out.
    std::span<float> lambda;
    std::span<float> eq_lambda;
    float dt = 0.0f;

    std::size_t num_unilateral_rows() const { return constraints ? constraints->unilateral.num_rows() : 0; }
    std::size_t num_equality_rows() const { return constraints ? constraints->equality.num_rows() : 0; }
    void validate() const;
};

/// The verdict on a family's last projected sweep, one per exit of the stop
/// in the order the exits are tried (sweep_schedule.hpp says how they compose).
enum class StopReason : std::uint8_t {
    kNotSwept,          ///< no projected sweep judged (no sweep ran, or Newton)
    kRowsUnsettled,     ///< not near: a row moved by more than its own tolerance
    kNoChange,          ///< near: nothing moved
    kRepeatedRounding,  ///< near: the change repeats the one a period before, within rounding
    kMidPeriod,         ///< not near: a period is judged only whole
    kRounding,          ///< near: the period's change is rounding
    kNotShrinking,      ///< not near: no smaller change a period before to tell a rate
    kContracted,        ///< near: the distance left is within tolerance
    kFar,               ///< not near: the distance left is beyond tolerance
};
inline constexpr std::size_t kStopReasons = 9;

struct IslandIterationResult {
    std::uint64_t num_iter = 0;
    float residual = 0.0f;
    /// The iteration stopped on a non-finite update; the sparse back end
    /// also sets it for a family that ended unconverged.
    bool discoverage = false;
    StopReason stop = StopReason::kNotSwept;
};

struct Duration {
    std::uint64_t secs = 0;
    std::uint32_t nanos = 0;
};

struct IslandSolverOutput {
    IslandIterationResult equality_iter_result;
    IslandIterationResult unilateral_iter_result;
    std::uint64_t num_equality_rows = 0;
    std::uint64_t num_unilateral_rows = 0;
    std::uint64_t thread_id = 0;
    Duration elapsed;
};

}  // namespace rararerud_core::solver
