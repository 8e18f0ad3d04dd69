#include "reference_mass.hpp"

#include "vorrik_utils/check.hpp"

#include <algorithm>
#include <variant>

namespace rararerud_collision::plugin {

namespace {

/// Entries per DOF in the interleaved rows.
constexpr std::size_t kSides = 2;

}  // namespace

ReferenceMass::ReferenceMass(const rararerud_core::model::scene::LowPhyScene& scene,
                             const rararerud_core::model::link::LinkInertias& inertias,
                             const rararerud_core::data::kinematics::GlobalTransforms& transforms,
                             rararerud_core::algorithm::ArticulationFactors& factors, ReferenceMassScratch& scratch)
    : scene_(scene), inertias_(inertias), transforms_(transforms), factors_(factors), scratch_(scratch) {
    const auto& articulations = scene.articulations.articulations;
    std::uint64_t widest = 0;
    for (const auto& art : articulations) widest = std::max(widest, art.num_dof);
    if (scratch_.rows.size() < kSides * widest) scratch_.rows.resize(kSides * widest);
}

Eigen::Vector3f ReferenceMass::center_of_mass(std::uint64_t link) const {
    const auto& transform = vorrik_utils::check::at(transforms_.transforms, link);
    // The stored rotation maps world axes into the link's.
    return transform.rotation.transpose() * vorrik_utils::check::at(inertias_.inertias, link).center_of_mass() +
           transform.translation;
}

float ReferenceMass::mass(std::uint64_t link) const { return vorrik_utils::check::at(inertias_.inertias, link).mass; }

std::pair<float, float> ReferenceMass::inverse_masses(
    const rararerud_core::pipeline::constraints::buffer::PairDofRow& first,
    const rararerud_core::pipeline::constraints::buffer::PairDofRow* second) {
    const std::span<const rararerud_core::pipeline::constraints::jacobi::PairDof> dofs = first.dofs;
    vorrik_utils::check::that(second == nullptr || (second->dofs.data() == dofs.data() && second->dofs.size() == dofs.size()),
                              "both rows list the same DOFs");
    const auto& table = scene_.articulations.link_to_articulation;
    float sum_first = 0.0f;
    float sum_second = 0.0f;
    // The listed DOFs ascend, each once, so an articulation's are one stretch.
    for (std::size_t begin = 0; begin < dofs.size();) {
        const std::uint64_t articulation = table.at(scene_.dof_to_link.at(dofs[begin].dof));
        const auto& art = scene_.articulations.articulations.at(articulation);
        const std::uint64_t end_dof = art.dof_start + art.num_dof;
        const algebra_sparse::LtlFactorization* ltl = factors_.factor(articulation);
        if (ltl == nullptr) return {0.0f, 0.0f};
        // The two rows side by side, DOF by DOF: one walk up the paths
        // solves both, each of the factor's entries read once for the two.
        const std::span<float> y(scratch_.rows.data(), kSides * art.num_dof);
        std::fill(y.begin(), y.end(), 0.0f);
        std::size_t end = begin;
        for (; end < dofs.size() && dofs[end].dof < end_dof; ++end) {
            const auto& d = dofs[end];
            float* const at = y.data() + kSides * (d.dof - art.dof_start);
            at[0] = d.coefficient(first.weights_a, first.weights_b);
            if (second != nullptr) at[1] = d.coefficient(second->weights_a, second->weights_b);
        }
        // r M⁻¹ rᵀ = |L⁻ᵀ rᵀ|² for M = Lᵀ L. The listed DOFs hold their
        // ancestors, so the solve leaves every other entry zero.
        ltl->solve_transposed_interleaved_in_place(y, kSides);
        for (std::size_t k = begin; k < end; ++k) {
            const float* const at = y.data() + kSides * (dofs[k].dof - art.dof_start);
            sum_first += at[0] * at[0];
            sum_second += at[1] * at[1];
        }
        begin = end;
    }
    return {sum_first, sum_second};
}

}  // namespace rararerud_collision::plugin
