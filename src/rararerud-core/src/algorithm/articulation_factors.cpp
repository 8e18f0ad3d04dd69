/*
 * Hands out one mass matrix factorization per articulation, computed on first request and kept
 * until the next begin. A begin call must come first: it sets the scene and matrix that factor
 * reads and marks every articulation stale.
 */
#include "rararerud_core/algorithm/articulation_factors.hpp"

#include <vorrik_utils/check.hpp>

#include <algorithm>
#include <variant>

namespace rararerud_core::algorithm {

void ArticulationFactors::begin(const model::scene::LowPhyScene& scene, std::span<const float> mass_matrix,
                                bool keep_transpose) {
    // The scene and the mass matrix are borrowed, not copied, so both must outlive the factor
    // calls that follow.
    scene_ = &scene;
    mass_matrix_ = mass_matrix;
    keep_transpose_ = keep_transpose;
    const std::size_t count = scene.articulations.articulations.size();
    // Entries only grow, so trees and buffers from earlier scenes are reused; the states alone
    // decide whether a factor is current.
    if (entries_.size() < count) entries_.resize(count);
    states_.assign(count, State::Stale);
}

const algebra_sparse::LtlFactorization* ArticulationFactors::factor(std::uint64_t articulation) {
    State& state = vorrik_utils::check::at(states_, articulation);
    Entry& entry = entries_[articulation];
    if (state == State::Stale) {
        const auto& art = scene_->articulations.articulations[articulation];
        const std::size_t n = art.num_dof;
        vorrik_utils::check::that(art.mass_matrix_offset + n * n <= mass_matrix_.size(),
                                  "mass matrix holds the articulation's block");
        vorrik_utils::check::eq(art.dof_parents.size(), n);
        parents_.resize(n);
        for (std::size_t k = 0; k < n; ++k) {
            const std::int64_t parent = art.dof_parents[k];
            parents_[k] = parent < 0 ? algebra_sparse::kNoParent : static_cast<std::size_t>(parent);
        }
        // Unchanged parents leave the paths as they are.
        entry.tree.rebuild(parents_);
        entry.storage.resize(n * n);
        // The factorization works on this copy because the caller's matrix is read-only. With n =
        // 6 and offset 36, elements 36 to 71 are copied.
        std::copy_n(mass_matrix_.data() + art.mass_matrix_offset, n * n, entry.storage.data());
        const auto size = static_cast<Eigen::Index>(n);
        const algebra_sparse::DenseMatrixMut block(entry.storage.data(), size, size, Eigen::OuterStride<>(size));
        auto result = keep_transpose_ ? algebra_sparse::ltl_keeping_transpose(block, entry.tree)
                                      : algebra_sparse::ltl(block, entry.tree);
        if (auto* factored = std::get_if<algebra_sparse::LtlFactorization>(&result)) {
            entry.factor.emplace(*factored);
            state = State::Factored;
        } else {
            // The failure is remembered, so repeated requests return null without factoring again.
            state = State::NotPositiveDefinite;
        }
    }
    return state == State::Factored ? &*entry.factor : nullptr;
}

}  // namespace rararerud_core::algorithm
