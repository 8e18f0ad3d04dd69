/*
 * Keeps two records of the selection in step: the pick flags on mesh entities and the list shown
 * in the info panel. Events from the tree change both. Picks in the scene reach the list through
 * one system and the flags of the whole link through another. The flags set here all pass through
 * one function, which turns a geometry, link or joint index into mesh entities by way of each
 * scene's visualization and the child lists.
 */
#include <zirivirid/ui/selection_sync.hpp>

#include <vorrik_log/log.hpp>

#include <algorithm>

namespace zirivirid::ui::selection {

namespace {

namespace rp = render_platform::app;
namespace ss = render_toolkit::scene_selection;
using rararerud_hl::model::viewer::SceneTreeViewer;

/// Sets the flag of each child of `geometry` that carries one.
template <class Logged>
std::size_t flag_meshes_of(SelectionEntities& entities, rp::Entity geometry, bool selected, Logged&& logged) {
    auto meshes = entities.children.get(geometry);
    // A geometry without a child list counts as zero meshes, and children without a pick flag are
    // neither counted nor logged.
    if (!meshes) return 0;
    std::size_t count = 0;
    for (const rp::Entity mesh : *meshes) {
        auto flag = entities.picks.get(mesh);
        if (!flag) continue;
        (*flag)->in_selection = selected;
        ++count;
        logged(mesh);
    }
    return count;
}

/// The meshes of the geometries below link `link` of every scene; `joint`
/// names the joint that led here, when one did.
std::size_t flag_link(SelectionEntities& entities, std::size_t link, std::optional<std::size_t> joint, bool selected) {
    std::size_t count = 0;
    for (auto [scene, visualization] : entities.scenes) {
        // Scenes can hold different numbers of links, so one that lacks this index is skipped and
        // the others are still updated.
        if (link >= visualization.links.size()) continue;
        const rp::Entity owner = visualization.links[link];
        auto children = entities.children.get(owner);
        // Looked up before any flag is set, so that a link without geometries leaves one log line
        // naming the reason instead of a silent zero. Only direct children are considered.
        const bool has_geometry = children && std::any_of((*children).begin(), (*children).end(),
                                                          [&](rp::Entity child) { return entities.geometries.contains(child); });
        if (!has_geometry) {
            if (joint) {
                vorrik_log::debug(kLogTarget, "Link entity {} (from joint {}) has no geom children", owner, *joint);
            } else {
                vorrik_log::debug(kLogTarget, "Link entity {} (index {}) has no geom children", owner, link);
            }
            continue;
        }
        for (const rp::Entity geometry : *children) {
            // A link may have other children beside its geometries, and those are passed over.
            if (!entities.geometries.contains(geometry)) continue;
            count += flag_meshes_of(entities, geometry, selected, [&](rp::Entity mesh) {
                if (joint) {
                    vorrik_log::debug(kLogTarget, "Updated mesh entity {} of geom {} -> joint {} -> link {} (scene {}), selected: {}",
                                      mesh, geometry, *joint, owner, scene, selected);
                } else {
                    vorrik_log::debug(kLogTarget, "Updated mesh entity {} of geom {} -> link {} (scene {}), selected: {}", mesh,
                                      geometry, owner, scene, selected);
                }
            });
        }
    }
    return count;
}

// The index is looked up in every scene, so the same geometry is flagged wherever it is shown; a
// scene too short for it is logged and skipped.
std::size_t flag_geometry(SelectionEntities& entities, std::size_t geometry, bool selected) {
    std::size_t count = 0;
    for (auto [scene, visualization] : entities.scenes) {
        if (geometry >= visualization.geometries.size()) {
            vorrik_log::debug(kLogTarget, "Geom entity for index {} not found in scene {}", geometry, scene);
            continue;
        }
        count += flag_meshes_of(entities, visualization.geometries[geometry], selected, [&](rp::Entity mesh) {
            vorrik_log::debug(kLogTarget, "Updated child mesh entity {} of geom {} (scene {}), selected: {}", mesh, geometry,
                              scene, selected);
        });
    }
    return count;
}

}  // namespace

std::size_t update_selection_with_entity_map(SelectionEntities entities, const SceneTreeItem& item, bool selected,
                                             const SceneTreeViewer& viewer) {
    std::size_t count = 0;
    switch (item.kind) {
        case SceneTreeItem::Kind::Geom: count = flag_geometry(entities, item.index, selected); break;
        case SceneTreeItem::Kind::Link: count = flag_link(entities, item.index, std::nullopt, selected); break;
        case SceneTreeItem::Kind::Joint: {
            // A joint has no meshes of its own and stands for the link its record names. If joint
            // 5 names link 2, the meshes of link 2 are flagged and the 5 is used only in the log.
            // An index out of range leaves the count at zero.
            const auto& joints = viewer.apparent().joints;
            if (item.index >= joints.size()) {
                vorrik_log::debug(kLogTarget, "Joint {} not found", item.index);
            } else {
                count = flag_link(entities, joints[item.index].link, item.index, selected);
            }
            break;
        }
    }
    vorrik_log::debug(kLogTarget, "Updated {} entities for {} (selected: {})", count, item, selected);
    return count;
}

void sync_scene_tree_selection(rp::EventReader<SceneTreeSelectionEvent> events, rp::Query<ss::ScenePickSelection> picks,
                               rp::Query<rp::Entity, const scene::SceneVisualization> scenes,
                               rp::Query<const rp::Children> children, rp::Query<const ss::VisualEntityIndex> geometries,
                               rp::Res<rararerud::rararerud::RarareRud> sim,
                               rp::ResMut<SelectionState> state) {
    if (!sim->model()) return;
    const SceneTreeViewer viewer(*sim->model());
    for (const SceneTreeSelectionEvent& event : events.read()) {
        const bool selected = event.kind == SceneTreeSelectionEvent::Kind::Selected;
        update_selection_with_entity_map({picks, scenes, children, geometries}, event.item, selected, viewer);
        // A joint changes only the pick flags, because the selection list has no kind of item for
        // it.
        if (event.item.kind == SceneTreeItem::Kind::Joint) continue;
        const SelectionItem mapped = event.item.kind == SceneTreeItem::Kind::Link ? SelectionItem(LinkItem{event.item.index})
                                                                                  : SelectionItem(GeomItem{event.item.index});
        if (selected) {
            // Replaces the whole list, so the order of the events counts and the last selection is
            // the one that stays listed.
            state->select(mapped);
        } else {
            // Removal goes by key, so deselecting a geometry in the tree also drops a mesh item of
            // that geometry.
            state->remove(selection_key(mapped));
        }
    }
}

void sync_pick_selection_to_state(rp::EventReader<render_toolkit::picking::PointerEvent<ss::Select>> selects,
                                  rp::EventReader<render_toolkit::picking::PointerEvent<ss::Deselect>> deselects,
                                  rp::Query<const ss::VisualEntityIndex> indices, rp::ResMut<SelectionState> state) {
    // Every deselection of the frame comes before its selections.
    for (const auto& event : deselects.read()) {
        // The false in the key means "not a link". A deselected mesh of geometry 4 removes {false,
        // 4}, whether the list holds it as a mesh or as a geometry. Targets without an index are
        // ignored.
        if (auto index = indices.get(event.target)) state->remove({false, static_cast<std::size_t>((*index).geometry)});
    }
    for (const auto& event : selects.read()) {
        // The item keeps the entity as well as the geometry index, since the panel reads the
        // render assets from that entity.
        if (auto index = indices.get(event.target)) state->select(MeshItem{static_cast<std::size_t>((*index).geometry), event.target});
    }
}

void pick_whole_links(rp::EventReader<render_toolkit::picking::PointerEvent<ss::Select>> selects,
                      rp::EventReader<render_toolkit::picking::PointerEvent<ss::Deselect>> deselects,
                      rp::Query<ss::ScenePickSelection> picks, rp::Query<rp::Entity, const scene::SceneVisualization> scenes,
                      rp::Query<const rp::Children> children, rp::Query<const ss::VisualEntityIndex> geometries,
                      rp::Res<rararerud::rararerud::RarareRud> sim) {
    if (!sim->model()) {
        // Marks the waiting picks as read, so they are not applied to a model that appears later.
        selects.clear();
        deselects.clear();
        return;
    }
    const SceneTreeViewer viewer(*sim->model());
    // Finds the link behind a picked mesh. The result is empty when the entity has no index, when
    // the index lies beyond the model's geometries, or when the geometry belongs to no link; such
    // picks spread no further.
    const auto link_of = [&](rp::Entity mesh) -> std::optional<std::size_t> {
        auto index = geometries.get(mesh);
        if (!index) return std::nullopt;
        const auto& all = viewer.apparent().geometries;
        const auto geometry = static_cast<std::size_t>((*index).geometry);
        return geometry < all.size() ? all[geometry].link : std::nullopt;
    };
    // Bundled once and passed for each event, so both loops work on the same queries.
    const SelectionEntities entities{picks, scenes, children, geometries};
    // As the picking decides: deselections first, so a link both left and picked ends picked.
    for (const auto& event : deselects.read()) {
        // Clears the flag on all meshes of the link in every scene, not just on the mesh that was
        // left.
        if (const auto link = link_of(event.target)) update_selection_with_entity_map(entities, SceneTreeItem::link(*link), false, viewer);
    }
    for (const auto& event : selects.read()) {
        if (const auto link = link_of(event.target)) update_selection_with_entity_map(entities, SceneTreeItem::link(*link), true, viewer);
    }
}

// The items hold indices and entities from before the spawn, so the whole list is dropped.
void clear_selection_on_spawn(rp::Trigger<event::SceneSpawnedEvent>, rp::ResMut<SelectionState> state) { state->items.clear(); }

}  // namespace zirivirid::ui::selection
