/*
 * Changes the tree's set and the shared selection list, and gives each selected item a type name
 * and a key. Removal compares keys rather than items, so a mesh and a geometry with the same
 * geometry index count as the same thing.
 */
#include <zirivirid/ui/selection.hpp>

#include <algorithm>

namespace zirivirid::ui::selection {

void SceneTreeSelection::toggle(const SceneTreeItem& item) {
    // The erase count tells whether the item was there, so no separate lookup is needed.
    if (items_.erase(item) == 0) items_.insert(item);
}

std::string_view type_name(const SelectionItem& item) {
    struct Name {
        std::string_view operator()(const MeshItem&) const { return "Mesh"; }
        std::string_view operator()(const GeomItem&) const { return "Geom"; }
        std::string_view operator()(const LinkItem&) const { return "Link"; }
    };
    return std::visit(Name{}, item);
}

SelectionKey selection_key(const SelectionItem& item) {
    // The flag keeps the two index ranges apart: link 2 gives {true, 2}, while geometry 2 and its
    // meshes give {false, 2}.
    struct Key {
        SelectionKey operator()(const MeshItem& mesh) const { return {false, mesh.geometry}; }
        SelectionKey operator()(const GeomItem& geom) const { return {false, geom.geometry}; }
        SelectionKey operator()(const LinkItem& link) const { return {true, link.link}; }
    };
    return std::visit(Key{}, item);
}

// Taken by value, so an item copied from the list itself survives the clear.
void SelectionState::select(SelectionItem item) {
    items.clear();
    items.push_back(std::move(item));
}

void SelectionState::remove(const SelectionKey& key) {
    std::erase_if(items, [&key](const SelectionItem& item) { return selection_key(item) == key; });
}

}  // namespace zirivirid::ui::selection
