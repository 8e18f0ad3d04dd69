/*
 * Derives a link's gravity compensation and self-collision flag from the scene graph.
 */
#include "usd2tsd/schema/link.hpp"

namespace usd2tsd::schema::link {

void apply_rigid_body_link_attrs(const graph::SceneGraph& graph, const std::string& link_path,
                                 tarquen_scene_descriptor::multibody::Link& link) {
    if (const auto record = graph.body_records.find(link_path);
        record != graph.body_records.end() && record->second.disable_gravity.value_or(false))
        link.gravcomp = 1.0f;
    const auto* articulation = graph.articulation_for_link(link_path);
    if (articulation == nullptr) return;
    // An unauthored setting compares unequal to false, so just an explicit false disables
    // self-collision.
    const auto base_rule = [&] { return articulation->physx.enabled_self_collisions == false; };
    const auto parent = graph.parent_link(link_path);
    if (!parent) {
        link.disable_self_collision = base_rule();
        return;
    }
    const auto* parent_articulation = graph.articulation_for_link(*parent);
    // A link below another link of the same articulation keeps its flag untouched; the
    // articulation's topmost link carries it.
    if (parent_articulation != nullptr && parent_articulation->path == articulation->path) return;
    link.disable_self_collision = base_rule();
}

}  // namespace usd2tsd::schema::link
