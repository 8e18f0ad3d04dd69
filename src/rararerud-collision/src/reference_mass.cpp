#include "reference_mass.hpp"

#include "vorrik_utils/check.hpp"

#include <algorithm>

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
    if (scratch_.row.size() < Eigen::Index(widest)) scratch_.row.resize(Eigen::Index(widest));
}

Eigen::Vector3f ReferenceMass::center_of_mass(std::uint64_t link) const {
    const auto& transform = vorrik_utils::check::at(transforms_.transforms, link);
    // The stored rotation maps world axes into the link's.
    return transform.rotation.transpose() * vorrik_utils::check::at(inertias_.inertias, link).center_of_mass() +
           transform.translation;
}

const Eigen::LLT<Eigen::MatrixXf>* ReferenceMass::factor(std::uint64_t articulation) {
    std::uint8_t& state = scratch_.state[articulation];
    Eigen::LLT<Eigen::MatrixXf>& llt = scratch_.factors[articulation];
    if (state == 0) {
        const auto& art = scene_.articulations.articulations[articulation];
        const auto n = Eigen::Index(art.num_dof);
        vorrik_utils::check::that(art.mass_matrix_offset + art.num_dof * art.num_dof <= mass_matrix_.size(),
                                  "mass matrix holds the articulation's block");
        const Eigen::Map<const Eigen::Matrix<float, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>> block(
            mass_matrix_.data() + art.mass_matrix_offset, n, n);
        llt.compute(block);
        state = llt.info() == Eigen::Success ? 1 : 2;
    }
    return state == 1 ? &llt : nullptr;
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
        const Eigen::LLT<Eigen::MatrixXf>* llt = factor(articulation);
        if (llt == nullptr) return 0.0f;
        Eigen::Ref<Eigen::VectorXf> x = scratch_.row.head(Eigen::Index(art.num_dof));
        x.setZero();
        for (std::size_t k = first; k < last; ++k) x[Eigen::Index(entries[k].first - art.dof_start)] += entries[k].second;
        llt->matrixL().solveInPlace(x);
        sum += x.squaredNorm();
        first = last;
    }
    return sum;
}

}  // namespace rararerud_collision::plugin
