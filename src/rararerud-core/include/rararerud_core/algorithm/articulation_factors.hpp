#pragma once

// Each articulation's mass-matrix factor M = Lᵀ L along its DOF tree, made
// on first use within one build, so that a row's solve walks only its own
// DOFs' paths to the base.

#include "rararerud_core/model/scene.hpp"

#include <algebra_sparse/ltl.hpp>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace rararerud_core::algorithm {

/// Per-thread; kept from step to step, so a warm build allocates nothing.
class ArticulationFactors {
public:
    /// Starts a build over `mass_matrix`, which holds each articulation's
    /// dense block at its offset: every factor is made again on first use.
    /// `keep_transpose` leaves Lᵀ above the diagonal for the solves to read.
    void begin(const model::scene::LowPhyScene& scene, std::span<const float> mass_matrix, bool keep_transpose);

    /// The articulation's factor, made on its first use in this build; null
    /// when its block is not positive definite.
    const algebra_sparse::LtlFactorization* factor(std::uint64_t articulation);

private:
    struct Entry {
        algebra_sparse::TreePaths tree;
        std::vector<float> storage;
        std::optional<algebra_sparse::LtlFactorization> factor;
    };
    enum class State : std::uint8_t { Stale, Factored, NotPositiveDefinite };

    const model::scene::LowPhyScene* scene_ = nullptr;
    std::span<const float> mass_matrix_;
    bool keep_transpose_ = false;
    std::vector<Entry> entries_;
    std::vector<State> states_;
    std::vector<std::size_t> parents_;
};

}  // namespace rararerud_core::algorithm
