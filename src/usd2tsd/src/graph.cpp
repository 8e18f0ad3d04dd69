/*
 * Holds the lookups and small updates on the scene graph that the conversion steps share. Joint
 * edges are keyed by the child link, so following parent_link repeatedly climbs from a link to its
 * root. Collision pairs are stored in one normalized order, filtered against the known bodies, and
 * then exported.
 */
#include "usd2tsd/graph.hpp"

namespace usd2tsd::graph {

void SceneGraph::add_articulation(const tarquen_usd_scene::UsdPhysicsArticulation& record) {
    // A later record for the same path replaces the earlier one, so adding an articulation again
    // from a joint does not create a duplicate.
    articulations.insert_or_assign(record.path, record);
}

void SceneGraph::add_collision_ignore_link_pair(const std::string& a, const std::string& b) {
    if (a == b) return;
    // The smaller path goes first, so (/B, /A) and (/A, /B) become one entry.
    collision_ignore_link_pairs.insert(a < b ? std::pair{a, b} : std::pair{b, a});
}

void SceneGraph::validate_collision_ignore_link_pairs(std::string_view path,
                                                      diagnostic::ConverterDiagnostics& diagnostics) {
    InsertionOrderedSet<std::pair<std::string, std::string>> kept;
    for (const auto& pair : collision_ignore_link_pairs.items()) {
        // Both ends must be collected bodies. A pair that fails this is reported once, under its
        // first path, and dropped.
        if (rigid_bodies.contains(pair.first) && rigid_bodies.contains(pair.second)) {
            kept.insert(pair);
            continue;
        }
        diagnostics.record_unsupported_path(
            path, pair.first, "PhysicsFilteredPairsAPI.filteredPairs",
            "collision- and articulation-level filtered pairs cannot be represented by TSD link pairs");
    }
    collision_ignore_link_pairs = std::move(kept);
}

tarquen_scene_descriptor::collision::CollisionIgnores SceneGraph::get_collision_ignore_link_pairs() const {
    tarquen_scene_descriptor::collision::CollisionIgnores ignores;
    for (const auto& [a, b] : collision_ignore_link_pairs.items()) ignores.link_pairs.push_back({a, b});
    return ignores;
}

// Empty both for a link without an incoming joint and for one jointed to the world; callers that
// need the difference check joint_edges.
std::optional<std::string> SceneGraph::parent_link(const std::string& link) const {
    const auto edge = joint_edges.find(link);
    if (edge == joint_edges.end()) return std::nullopt;
    return edge->second.parent;
}

const tarquen_usd_scene::UsdPhysicsArticulation* SceneGraph::articulation_for_link(const std::string& link) const {
    if (articulations.empty()) return nullptr;  // spares the walk up a long chain
    std::optional<std::string> current = link;
    while (current) {
        // A body recorded as a root by its world joint settles the matter before paths are
        // compared.
        if (const auto root = articulation_root_bodies.find(*current); root != articulation_root_bodies.end()) {
            const auto found = articulations.find(root->second);
            return found == articulations.end() ? nullptr : &found->second;
        }
        const tarquen_usd_scene::UsdPhysicsArticulation* best = nullptr;
        for (const auto& [path, record] : articulations) {
            // The slash check stops partial names from matching: /Robot covers /Robot/arm but not
            // /Robot2. Among several covering paths, the longest wins.
            const bool covers = path == *current || (current->starts_with(path) && current->size() > path.size() &&
                                                     (*current)[path.size()] == '/');
            if (covers && (best == nullptr || path.size() > best->path.size())) best = &record;
        }
        if (best != nullptr) return best;
        current = parent_link(*current);
    }
    return nullptr;
}

}  // namespace usd2tsd::graph
