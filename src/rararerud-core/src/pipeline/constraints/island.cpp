/*
 * Maps links and DOFs to the articulations that own them, and merges the articulations that a
 * constraint couples into one island of a disjoint-set structure. Lookups go from DOF to link to
 * articulation and throw `IndexError` on an index outside its table.
 */
#include "rararerud_core/pipeline/constraints/island.hpp"

#include "rararerud_core/query.hpp"

namespace rararerud_core::pipeline::constraints::island {

namespace {

// The disjoint set works on 32-bit elements; a wider index would be cut short and merge the wrong
// articulations, so it panics instead.
std::uint32_t as_element(std::uint64_t articulation) {
    if (articulation > std::numeric_limits<std::uint32_t>::max()) {
        vorrik_utils::panic("articulation index exceeds u32::MAX");
    }
    return static_cast<std::uint32_t>(articulation);
}

}  // namespace

void ConstraintIslandHierarchy::rebuild(const model::Model& model, std::span<const HierarchicalKey> keys) {
    const auto& scene = query::query<const model::scene::LowPhyScene>(model.components());
    rebuild_from(std::span<const model::articulation::Articulation>(scene.articulations.articulations),
                 scene.num_dof_vel, keys);
}

std::uint32_t UnionContext::link_articulation(std::uint64_t link) const {
    const auto& table = scene.articulations.link_to_articulation;
    if (link >= table.size()) throw IndexError(fmt::format("link {} out of range ({})", link, table.size()));
    return as_element(table[link]);
}

std::uint32_t UnionContext::dof_articulation(std::uint64_t dof) const {
    if (dof >= scene.dof_to_link.size()) {
        throw IndexError(fmt::format("DOF {} out of range ({})", dof, scene.dof_to_link.size()));
    }
    return link_articulation(scene.dof_to_link[dof]);
}

void UnionContext::unite_two_link_constraint(std::uint64_t link_a, std::uint64_t link_b) {
    // Link 0 couples nothing: if it did, all articulations with a constraint to it would end up in
    // one island.
    if (link_a == 0 || link_b == 0) return;
    const std::uint32_t a = link_articulation(link_a);
    const std::uint32_t b = link_articulation(link_b);
    dsu.island.unite(a, b);
}

}  // namespace rararerud_core::pipeline::constraints::island
