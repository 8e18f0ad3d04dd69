#pragma once

// The one selection shared by the scene tree, 3-D picking and the selection
// inspector: what a tree node stands for, the tree's selected set and its
// click events, and the inspector's list of selected items.

#include <render_platform/app/entity.hpp>

#include <fmt/format.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <unordered_set>
#include <variant>
#include <vector>

namespace zirivirid::ui::selection {

/// What a scene tree node stands for. In the low-level tree the indices are
/// low-level link, joint and collider indices.
struct SceneTreeItem {
    enum class Kind : std::uint8_t { Link, Joint, Geom };
    Kind kind = Kind::Link;
    std::size_t index = 0;

    static SceneTreeItem link(std::size_t i) { return {Kind::Link, i}; }
    static SceneTreeItem joint(std::size_t i) { return {Kind::Joint, i}; }
    static SceneTreeItem geom(std::size_t i) { return {Kind::Geom, i}; }

    friend bool operator==(const SceneTreeItem&, const SceneTreeItem&) = default;
};

struct SceneTreeItemHash {
    std::size_t operator()(const SceneTreeItem& item) const noexcept {
        return std::hash<std::size_t>{}(item.index * 3 + static_cast<std::size_t>(item.kind));
    }
};

/// The nodes the scene tree shows as selected.
class SceneTreeSelection {
public:
    /// Removes the item when present, inserts it otherwise.
    void toggle(const SceneTreeItem& item);

    bool contains(const SceneTreeItem& item) const { return items_.contains(item); }
    void insert(const SceneTreeItem& item) { items_.insert(item); }
    void erase(const SceneTreeItem& item) { items_.erase(item); }
    void clear() { items_.clear(); }
    std::size_t size() const noexcept { return items_.size(); }
    bool empty() const noexcept { return items_.empty(); }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

private:
    std::unordered_set<SceneTreeItem, SceneTreeItemHash> items_;
};

/// A message: a tree click selected or deselected an item.
struct SceneTreeSelectionEvent {
    enum class Kind : std::uint8_t { Selected, Deselected };
    Kind kind = Kind::Selected;
    SceneTreeItem item;

    static SceneTreeSelectionEvent selected(const SceneTreeItem& item) { return {Kind::Selected, item}; }
    static SceneTreeSelectionEvent deselected(const SceneTreeItem& item) { return {Kind::Deselected, item}; }

    friend bool operator==(const SceneTreeSelectionEvent&, const SceneTreeSelectionEvent&) = default;
};

/// One selected item: a mesh picked in 3-D, or a geometry or link from the tree.
struct MeshItem {
    std::size_t geometry = 0;
    render_platform::app::Entity mesh;
    friend bool operator==(const MeshItem&, const MeshItem&) = default;
};
struct GeomItem {
    std::size_t geometry = 0;
    friend bool operator==(const GeomItem&, const GeomItem&) = default;
};
struct LinkItem {
    std::size_t link = 0;
    friend bool operator==(const LinkItem&, const LinkItem&) = default;
};
using SelectionItem = std::variant<MeshItem, GeomItem, LinkItem>;

/// "Mesh", "Geom" or "Link".
std::string_view type_name(const SelectionItem& item);

/// What removals compare: a link by its index, a mesh or a geometry by its
/// geometry index (so a mesh and a geometry of one geometry share a key).
struct SelectionKey {
    bool link = false;
    std::size_t index = 0;
    friend bool operator==(const SelectionKey&, const SelectionKey&) = default;
};
SelectionKey selection_key(const SelectionItem& item);

/// A resource: the selected items in insertion order.
struct SelectionState {
    std::vector<SelectionItem> items;

    /// Replaces every item by `item`.
    void select(SelectionItem item);
    /// Removes every item of `key`.
    void remove(const SelectionKey& key);
};

}  // namespace zirivirid::ui::selection

/// "Link(3)", "Joint(0)", "Geom(5)".
template <>
struct fmt::formatter<zirivirid::ui::selection::SceneTreeItem> : fmt::formatter<std::string_view> {
    auto format(const zirivirid::ui::selection::SceneTreeItem& item, fmt::format_context& context) const {
        using Kind = zirivirid::ui::selection::SceneTreeItem::Kind;
        const std::string_view name = item.kind == Kind::Link ? "Link" : item.kind == Kind::Joint ? "Joint" : "Geom";
        return fmt::format_to(context.out(), "{}({})", name, item.index);
    }
};
