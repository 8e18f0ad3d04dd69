#include "reference_mass.hpp"

#include "vorrik_utils/check.hpp"

#include <algorithm>
#include <variant>

namespace rararerud_collision::plugin {

ReferenceMass::ReferenceMass(const rararerud_core::model::scene::LowPhyScene& scene,
                             const rararerud_core::model::link::LinkInertias& inertias,
                             const rararerud_core::data::kinematics::GlobalTransforms& transforms,
                             std::span<const float> mass_matrix, ReferenceMassScratch& scratch)
    : scene_(scene), inertias_(inertias), transforms_(transforms), scratch_(scratch) {
    scratch_.factors.begin(scene, mass_matrix, true);
    const auto& articulations = scene.articulations.articulations;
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
        const algebra_sparse::LtlFactorization* ltl = scratch_.factors.factor(articulation);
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
