#include "reference_mass.hpp"

#include "vorrik_utils/check.hpp"

#include <algorithm>
#include <variant>

namespace rararerud_collision::plugin {

ReferenceMass::ReferenceMass(const rararerud_core::model::scene::LowPhyScene& scene,
                             const rararerud_core::model::link::LinkInertias& inertias,
                             const rararerud_core::data::kinematics::GlobalTransforms& transforms,
                             std::span<const float> mass_matrix, ReferenceMassScratch& scratch)
    : scene_(scene), inertias_(inertias), transforms_(transforms), mass_matrix_(mass_matrix), scratch_(scratch) {
    const auto& articulations = scene.articulations.articulations;
    if (scratch_.factors.size() < articulations.size()) scratch_.factors.resize(articulations.size());
    scratch_.state.assign(articulations.size(), 0);
    std::uint64_t widest = 0;
    for (const auto& art : articulations) widest = std::max(widest, art.num_dof);
    if (scratch_.row.size() < widest) scratch_.row.resize(widest);
}

Eigen::Vector3f ReferenceMass::center_of_mass(std::uint64_t link) const {
    const auto& transform = vorrik_utils::check::at(transforms_.transforms, link);
    // The stored rotation maps world axes into the link's.
    return transform.rotation.transpose() * vorrik_utils::check::at(inertias_.inertias, link).center_of_mass() +
           transform.translation;
}

const algebra_sparse::LtlFactorization* ReferenceMass::factor(std::uint64_t articulation) {
    std::uint8_t& state = scratch_.state[articulation];
    ArticulationFactor& entry = scratch_.factors[articulation];
    if (state == 0) {
        const auto& art = scene_.articulations.articulations[articulation];
        const std::size_t n = art.num_dof;
        vorrik_utils::check::that(art.mass_matrix_offset + n * n <= mass_matrix_.size(),
                                  "mass matrix holds the articulation's block");
        vorrik_utils::check::eq(art.dof_parents.size(), n);
        auto& parents = scratch_.parents;
        parents.resize(n);
        for (std::size_t k = 0; k < n; ++k) {
            const std::int64_t parent = art.dof_parents[k];
            parents[k] = parent < 0 ? algebra_sparse::kNoParent : static_cast<std::size_t>(parent);
        }
        // Unchanged parents leave the paths as they are.
        entry.tree.rebuild(parents);
        entry.storage.resize(n * n);
        std::copy_n(mass_matrix_.data() + art.mass_matrix_offset, n * n, entry.storage.data());
        const auto size = static_cast<Eigen::Index>(n);
        auto result = algebra_sparse::ltl_keeping_transpose(
            algebra_sparse::DenseMatrixMut(entry.storage.data(), size, size, Eigen::OuterStride<>(size)), entry.tree);
        if (auto* factored = std::get_if<algebra_sparse::LtlFactorization>(&result)) {
            entry.factor.emplace(*factored);
            state = 1;
        } else {
            state = 2;
        }
    }
    return state == 1 ? &*entry.factor : nullptr;
}

float ReferenceMass::inverse_mass(const rararerud_core::pipeline::constraints::buffer::PairDofRow& row) {
    auto& entries = scratch_.entries;
    entries.clear();
    rararerud_core::pipeline::constraints::buffer::for_each_entry(
        row, [&](std::uint64_t dof, float value) { entries.emplace_back(dof, value); });
    std::sort(entries.begin(), entries.end());
    const auto& table = scene_.articulations.link_to_articulation;
    float sum = 0.0f;
    for (std::size_t first = 0; first < entries.size();) {
        const std::uint64_t articulation = table.at(scene_.dof_to_link.at(entries[first].first));
        const auto& art = scene_.articulations.articulations.at(articulation);
        std::size_t last = first;
        while (last < entries.size() && entries[last].first < art.dof_start + art.num_dof) ++last;
        const algebra_sparse::LtlFactorization* ltl = factor(articulation);
        if (ltl == nullptr) return 0.0f;
        const std::span<float> x(scratch_.row.data(), art.num_dof);
        std::fill(x.begin(), x.end(), 0.0f);
        for (std::size_t k = first; k < last; ++k) x[entries[k].first - art.dof_start] += entries[k].second;
        // r M⁻¹ rᵀ = |L⁻ᵀ rᵀ|² for M = Lᵀ L.
        ltl->solve_transposed_in_place(x);
        for (const float value : x) sum += value * value;
        first = last;
    }
    return sum;
}

}  // namespace rararerud_collision::plugin
