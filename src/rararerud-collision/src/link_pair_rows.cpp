/*
 * Lists the DOFs that move a contact's two links, reusing the list while consecutive contacts join
 * the same links.
 */
#include "link_pair_rows.hpp"

#include "vorrik_utils/check.hpp"

namespace rararerud_collision::plugin {

bool of_one_articulation(const rararerud_core::model::scene::LowPhyScene& scene, std::uint64_t a, std::uint64_t b) {
    const auto& table = scene.articulations.link_to_articulation;
    // Link 0 belongs to no pair here, whatever the table holds for it.
    return a != 0 && b != 0 && vorrik_utils::check::at(table, a) == vorrik_utils::check::at(table, b);
}

// Call this before `row_along`, which reads `pair_dofs`. The order of the links counts: (2, 5)
// after (5, 2) rebuilds, since each side has its own weights.
void LinkPairRows::pair_paths(const low::data::ContactRecord& c) {
    // A body's contacts with one other come one after another.
    if (paired_links == std::pair{c.link_a, c.link_b}) return;
    path_a.rebuild_from(scene, c.link_a, false);
    path_b.rebuild_from(scene, c.link_b, false);
    namespace jacobi = rararerud_core::pipeline::constraints::jacobi;
    pair_dofs.rebuild(jacobi::PathDofSequence(scene, path_a.links, dof_axes),
                      jacobi::PathDofSequence(scene, path_b.links, dof_axes));
    paired_links = std::pair{c.link_a, c.link_b};
}

}  // namespace rararerud_collision::plugin
