/*
 * Picks the solver for an island from the solver type, its number of constraint rows and a
 * preference that can come from the environment.
 */
#include "rararerud_core/algorithm/impulse_method/backend.hpp"

#include "vorrik_utils/error.hpp"

#include <cstdlib>
#include <cstring>

namespace rararerud_core::algorithm::impulse_method {

SolverBackend solver_backend_from_value(const char* value) {
    if (value == nullptr) return SolverBackend::Automatic;
    if (std::strcmp(value, "sparse") == 0) return SolverBackend::Sparse;
    if (std::strcmp(value, "dense") == 0) return SolverBackend::Dense;
    // Unknown text, including a different case such as "Dense", falls back to the automatic choice
    // instead of failing.
    return SolverBackend::Automatic;
}

SolverBackend solver_backend_from_env() { return solver_backend_from_value(std::getenv("RARARERUD_SOLVER_BACKEND")); }

void refuse_oversized_dense_island(std::uint64_t rows, SolverBackend backend) {
    // Only an explicit Dense request is refused, and exactly kDenseRowLimit rows still pass.
    if (backend == SolverBackend::Dense && rows > kDenseRowLimit) {
        vorrik_utils::panic("the dense back end refuses an island of {} constraint rows (at most {})", rows,
                            kDenseRowLimit);
    }
}

BackendChoice choose_backend(solver::SolverType type, std::uint64_t rows, SolverBackend backend) {
    refuse_oversized_dense_island(rows, backend);
    if (type == solver::SolverType::Newton) {
        const bool sparse = backend == SolverBackend::Sparse ||
                            (backend == SolverBackend::Automatic && rows >= kSparseNewtonFrom);
        return sparse ? BackendChoice::NewtonSparse : BackendChoice::NewtonDense;
    }
    // The limits differ at equality: exactly kSparsePgsAbove rows stay dense here, while the
    // Newton branch turns sparse at exactly kSparseNewtonFrom.
    const bool sparse =
        backend == SolverBackend::Sparse || (backend == SolverBackend::Automatic && rows > kSparsePgsAbove);
    return sparse ? BackendChoice::Sparse : BackendChoice::Dense;
}

}  // namespace rararerud_core::algorithm::impulse_method
