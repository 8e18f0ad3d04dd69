/*
 * Flattens the scene's link tree into arrays indexed by node, links first and mocaps after them.
 * Node k's children and colliders lie between `begins[k]` and `begins[k + 1]`.
 */
#include "rararerud_broadphase/interface/node.hpp"

#include "rararerud_broadphase/interface/collider.hpp"

namespace rararerud_broadphase::interface::node {

NodeTable NodeTable::make(const rararerud_core::model::scene::LowPhyScene& scene,
                          std::span<const std::uint64_t> root_children) {
    const std::uint64_t links = scene.links.size();
    const std::uint64_t nodes = links + scene.mocaps.size();
    NodeTable table;
    // Mocaps keep this 0 as their parent, which is link 0; the loop overwrites the entry of each
    // link.
    table.parents.assign(nodes, 0);
    table.begins.push_back({0, 0});
    for (std::uint64_t k = 0; k < nodes; ++k) {
        if (k < links) {
            table.parents[k] = scene.links[k].parent.value_or(kNoParent);
            // Link 0 takes the caller's list in place of its own children.
            const auto& kids = k == 0 ? root_children : std::span<const std::uint64_t>(scene.links[k].children);
            table.children.insert(table.children.end(), kids.begin(), kids.end());
            table.colliders.insert(table.colliders.end(), scene.links[k].colliders.begin(),
                                   scene.links[k].colliders.end());
        } else {
            const auto& owned = scene.mocaps[k - links].colliders;
            table.colliders.insert(table.colliders.end(), owned.begin(), owned.end());
        }
        // Pushed for mocaps too, although they add no children: their child range is then empty
        // and the indices stay aligned.
        table.begins.push_back({table.children.size(), table.colliders.size()});
    }
    table.collider_nodes.resize(scene.colliders.size());
    for (std::uint64_t c = 0; c < scene.colliders.size(); ++c) table.collider_nodes[c] = collider::owner_node(scene, c);
    return table;
}

void LinkQuerier::index_out_of_bounds(std::uint64_t len, std::uint64_t index) {
    vorrik_utils::check::index_out_of_bounds(len, index);
}

}  // namespace rararerud_broadphase::interface::node
