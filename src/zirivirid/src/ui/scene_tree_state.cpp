/*
 * Decides what a click does to the tree's set and which events it queues, and supplies the texts
 * shown for links, joints, geometries and their kinds. Names are treated as slash-separated paths,
 * shown whole or cut to the last segment depending on the draw context's flag.
 */
#include <zirivirid/ui/scene_tree.hpp>

#include <array>
#include <iterator>

namespace zirivirid::ui::scene_tree {

namespace {

// "arm/hand/tip" gives "tip", and a name without a slash comes back whole. The result points into
// the caller's characters, so it must not outlive them.
std::string_view last_segment(std::string_view name) {
    const std::size_t slash = name.rfind('/');
    return slash == std::string_view::npos ? name : name.substr(slash + 1);
}

}  // namespace

void SceneTreeViewState::handle_selection_click(const SceneTreeItem& item) {
    if (multi_select) {
        selection.toggle(item);
        // Asked after the toggle, so the event reports the item's new state.
        pending_events.push_back(selection.contains(item) ? SceneTreeSelectionEvent::selected(item)
                                                          : SceneTreeSelectionEvent::deselected(item));
        return;
    }
    // Has to run before the clear, since it reads the old set. With A and B selected, a click on B
    // queues "deselected A" and then "selected B"; B gets no deselection of its own.
    for (const SceneTreeItem& former : selection) {
        if (former != item) pending_events.push_back(SceneTreeSelectionEvent::deselected(former));
    }
    selection.clear();
    selection.insert(item);
    pending_events.push_back(SceneTreeSelectionEvent::selected(item));
}

// Appends to `out` without clearing it. Link 3 without a name gives "Link_3" under `unique_name`
// and "Link-3" otherwise.
void DrawContext::link_name(Label& out, std::size_t link, const std::optional<std::string>& name) const {
    if (!name) {
        fmt::format_to(std::back_inserter(out), "Link{}{}", unique_name ? '_' : '-', link);
    } else {
        const std::string_view shown = unique_name ? std::string_view(*name) : last_segment(*name);
        out.append(shown.data(), shown.data() + shown.size());
    }
}

void DrawContext::get_display_name(Label& out, const rararerud_hl::model::joint::ApparentJoint& joint, std::size_t index) const {
    // Unlike a link, a joint shows its name only under `unique_name`, and then just the last
    // segment.
    if (!unique_name || !joint.name) {
        fmt::format_to(std::back_inserter(out), "Joint-{}", index);
    } else {
        const std::string_view shown = last_segment(*joint.name);
        out.append(shown.data(), shown.data() + shown.size());
    }
}

void DrawContext::get_display_name(Label& out, const rararerud_hl::model::collider::ApparentGeometry& geometry,
                                   std::size_t index) const {
    if (!unique_name || !geometry.name) {
        fmt::format_to(std::back_inserter(out), "Geom-{}", index);
    } else {
        const std::string_view shown = last_segment(*geometry.name);
        out.append(shown.data(), shown.data() + shown.size());
    }
}

std::string_view joint_kind_name(std::uint8_t kind) {
    // The kind is the index into this table, so the order of the names is fixed by the numbering;
    // 4 and above give "Unknown".
    static constexpr std::array<std::string_view, 4> kNames{"Hinge", "Slide", "R3", "T3"};
    return kind < kNames.size() ? kNames[kind] : "Unknown";
}

std::string_view collider_kind_name(std::uint32_t tag) {
    static constexpr std::array<std::string_view, 9> kNames{"Sphere", "Cylinder", "Capsule", "Cuboid", "Ellipsoid",
                                                            "Plane",  "HField",   "ConvexHull", "SDF"};
    return tag < kNames.size() ? kNames[tag] : "Unknown";
}

}  // namespace zirivirid::ui::scene_tree
