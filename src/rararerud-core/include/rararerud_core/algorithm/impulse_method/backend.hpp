#pragma once

// Which matrix back end solves an island.

#include "rararerud_core/solver/types.hpp"

#include <cstdint>

namespace rararerud_core::algorithm::impulse_method {

enum class SolverBackend : std::uint8_t { Automatic = 0, Sparse = 1, Dense = 2 };

/// Exactly "sparse" gives Sparse, exactly "dense" Dense, anything else or
/// nothing (null) Automatic.
SolverBackend solver_backend_from_value(const char* value);

/// Reads `RARARERUD_SOLVER_BACKEND`. Called once per step call on the
/// calling thread (once per batch by `step_batch`, else by the solving
/// stage); the result travels in `IslandSolveParams`, so worker threads
/// never read the environment.
SolverBackend solver_backend_from_env();

/// The PGS family goes sparse above this many rows.
inline constexpr std::uint64_t kSparsePgsAbove = 64;
/// Newton goes sparse from this many rows.
inline constexpr std::uint64_t kSparseNewtonFrom = 193;

/// The most rows a forced dense back end takes: its rows × rows matrices
/// then stay within 64 MiB each, where a pile of boxes would otherwise ask
/// for gigabytes.
inline constexpr std::uint64_t kDenseRowLimit = 4096;

enum class BackendChoice : std::uint8_t { Dense, Sparse, NewtonDense, NewtonSparse };

/// `Panic` naming the row count when `backend` forces dense on an island of
/// more than `kDenseRowLimit` rows.
void refuse_oversized_dense_island(std::uint64_t rows, SolverBackend backend);

/// Refuses as `refuse_oversized_dense_island` does.
BackendChoice choose_backend(solver::SolverType type, std::uint64_t rows, SolverBackend backend);

}  // namespace rararerud_core::algorithm::impulse_method
