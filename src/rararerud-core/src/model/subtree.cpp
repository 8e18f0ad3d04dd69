/*
 * Computes for each link the mass of the subtree below and including it, in one backward pass over
 * the links.
 */
#include "rararerud_core/model/subtree.hpp"

#include "rararerud_core/index_error.hpp"

#include "vorrik_utils/error.hpp"

#include <fmt/format.h>

namespace rararerud_core::model::subtree {

SubtreeModel::SubtreeModel(const scene::LowPhyScene& scene, const link::LinkInertias& inertias) {
    const std::size_t n = scene.links.size();
    if (inertias.inertias.size() < n) {
        throw IndexError(fmt::format("{} link inertias for {} links", inertias.inertias.size(), n));
    }
    subtree_masses.assign(n, 0.0f);
    // Children must have higher indices than their parents, so that a sum is complete before it is
    // passed up. In a chain 0-1-2 with masses 2 and 3 on links 1 and 2, the sums are 5, 5, 3; link
    // 0's own mass is not added.
    for (std::size_t i = n; i-- > 1;) {
        subtree_masses[i] += inertias.inertias[i].mass;
        const auto& parent = scene.links[i].parent;
        if (!parent) vorrik_utils::panic("parent must exist");
        if (*parent >= n) throw IndexError(fmt::format("parent link {} of link {} out of range ({})", *parent, i, n));
        subtree_masses[*parent] += subtree_masses[i];
    }
}

}  // namespace rararerud_core::model::subtree
