/*
 * Draws the scene as a tree of links with their joints and geometries, in one of two forms: the
 * apparent model, with a tree per body, or the low-level scene, starting at link 0. Both forms
 * share node_header for the nodes and selectable for the labels, and both work through a
 * DrawContext carrying the view state. The checkboxes above the tree are handled first, so they
 * affect the tree in the same frame.
 */
#include <zirivirid/ui/scene_tree.hpp>

#include <zirivirid/ui/gui_text.hpp>

#include <rararerud_core/index_error.hpp>

#include <tarquen_editor/style/icons.hpp>

#include <imgui.h>

#include <iterator>

namespace zirivirid::ui::scene_tree {

namespace {

using rararerud_hl::model::viewer::SceneTreeViewer;

// A link without children gets the leaf icon, any other link the parent icon.
constexpr const char* kLeafIcon = "\U0001F539";
constexpr const char* kParentIcon = "\U0001F537";
constexpr const char* kJointIcon = "\U0001F517";
constexpr const char* kGeomIcon = "\U0001F536";

/// A selectable label of `item`, highlighted while the tree holds it. Its
/// icons are drawn through the packaged font's stand-ins.
void selectable(DrawContext& context, const Label& label, const SceneTreeItem& item) {
    // The label text is part of the ImGui id, so the index keeps equal names apart: two geometries
    // called "box" with indices 3 and 4 stay separate items.
    ImGui::PushID(static_cast<int>(item.index));
    const char* text = tarquen_editor::style::gui_text(std::string_view(label.data(), label.size()));
    // The highlight is read before the click is handled, so a new selection shows from the next
    // frame.
    if (ImGui::Selectable(text, context.state.selection.contains(item))) context.state.handle_selection_click(item);
    ImGui::PopID();
}

/// The header row of a node, its open state kept under `id`; true while open.
bool node_header(DrawContext& context, const char* id, Label& label, const SceneTreeItem& item) {
    // The forced state is stored, so the nodes stay open once it is off.
    if (context.expand_all) ImGui::SetNextItemOpen(true);
    // Only the horizontal gap is removed, so the label sits right beside the arrow. The node
    // itself has an empty label: the arrow opens it, and the selectable next to it takes the
    // selection click.
    const ImVec2 spacing = ImGui::GetStyle().ItemSpacing;
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0.0f, spacing.y));
    // A GUI log (a copy of the panel's text) must not open nodes by itself.
    const bool open = ImGui::TreeNodeEx(id, ImGuiTreeNodeFlags_NoAutoOpenOnLog, "%s", "");
    ImGui::SameLine();
    // Popped after SameLine, which uses the spacing too.
    ImGui::PopStyleVar();
    ImGui::PushID(id);
    selectable(context, label, item);
    ImGui::PopID();
    // When true, the tree node is still pushed, and the caller must call TreePop after drawing its
    // contents. When false there is nothing to pop.
    return open;
}

void counts_window(const SceneTreeViewer& viewer, bool low_level, bool& open) {
    // A width of 150 with height 0, which ImGui fits to the contents; applied only if the window
    // has no saved size.
    ImGui::SetNextWindowSize(ImVec2(150.0f, 0.0f), ImGuiCond_FirstUseEver);
    // The close button clears open, which the caller binds to show_counts.
    if (ImGui::Begin("Counts", &open, ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse)) {
        Label line;
        const auto row = [&line](const char* name, std::size_t count) { ImGui::TextUnformatted(format_label(line, "{}: {}", name, count)); };
        if (low_level) {
            const auto& scene = viewer.scene();
            row("Links", scene.links.size());
            row("Joints", scene.joints.joints.size());
            row("Colliders", scene.colliders.size());
        } else {
            const auto& apparent = viewer.apparent();
            row("Bodies", apparent.bodies.size());
            row("Links", apparent.links.size());
            row("FloatingBases", apparent.floating_bases.size());
            row("Joints", apparent.joints.size());
            row("Geometries", apparent.geometries.size());
        }
    }
    // Begin needs its End even when it returns false, so this stays outside the block.
    ImGui::End();
}

}  // namespace

void HighTreeDrawer::draw(const SceneTreeViewer& viewer, DrawContext& context) const {
    for (const auto& body : viewer.apparent().bodies) draw_link(viewer, body.base_link, context);
}

// Draws a link, its joints and geometries, then its children by recursion. A closed node returns
// at once, so its subtree is not visited. The recursion ends only because children never lead back
// to a link above them.
void HighTreeDrawer::draw_link(const SceneTreeViewer& viewer, std::size_t link, DrawContext& context) const {
    const auto& apparent = viewer.apparent();
    const auto& record = apparent.links[link];
    Label label;
    fmt::format_to(std::back_inserter(label), "{} ", record.children.empty() ? kLeafIcon : kParentIcon);
    context.link_name(label, link, record.name);
    Label id;
    // The id comes from the link's index and not from its label, so the node stays open when the
    // displayed name changes.
    if (!node_header(context, format_label(id, "link_{}", link), label, SceneTreeItem::link(link))) return;
    if (context.show_joints && record.joints) {
        // A link's joints are consecutive in the model: first 5 and count 2 draws joints 5 and 6.
        for (std::size_t j = record.joints->first; j < record.joints->first + record.joints->count; ++j) {
            label.clear();
            label.append(std::string_view(kJointIcon));
            context.get_display_name(label, apparent.joints[j], j);
            selectable(context, label, SceneTreeItem::joint(j));
        }
    }
    if (context.show_geometries) {
        for (const std::size_t g : record.geoms) {
            label.clear();
            label.append(std::string_view(kGeomIcon));
            context.get_display_name(label, apparent.geometries[g], g);
            selectable(context, label, SceneTreeItem::geom(g));
        }
    }
    for (const std::size_t child : record.children) draw_link(viewer, child, context);
    ImGui::TreePop();
}

// Counterpart of the apparent tree for the low-level scene. Labels are made from kinds and
// numbers, and the selected indices count the low-level links, joints and colliders.
void LowSceneDrawer::draw_link(const rararerud_core::model::scene::LowPhyScene& scene, std::size_t link,
                               DrawContext& context) const {
    const auto& record = scene.links[link];
    Label label;
    fmt::format_to(std::back_inserter(label), "Link-{}", link);
    Label id;
    // The "low_" prefix keeps the open state of these nodes apart from the apparent tree's, since
    // both are drawn in the same child window.
    if (!node_header(context, format_label(id, "low_link_{}", link), label, SceneTreeItem::link(link))) return;
    // A link has at most one joint here; kNoIndex means none and must be ruled out before it is
    // used as an index.
    if (context.show_joints && record.joint != rararerud_core::kNoIndex) {
        label.clear();
        fmt::format_to(std::back_inserter(label), "{}-{}", joint_kind_name(scene.joints.joints[record.joint].kind), record.joint);
        selectable(context, label, SceneTreeItem::joint(record.joint));
    }
    if (context.show_geometries) {
        for (const std::uint64_t c : record.colliders) {
            label.clear();
            fmt::format_to(std::back_inserter(label), "{}-{}", collider_kind_name(scene.colliders[c].shape.tag()), c);
            selectable(context, label, SceneTreeItem::geom(c));
        }
    }
    for (const std::uint64_t child : record.children) draw_link(scene, child, context);
    ImGui::TreePop();
}

void draw_scene_tree(const rararerud::rararerud::RarareRud& sim, SceneTreeViewState& state) {
    if (!sim.model()) {
        ImGui::TextUnformatted("No scene loaded");
        return;
    }
    const SceneTreeViewer viewer(*sim.model());
    // Limits the selectable to the width of its text; otherwise it would span the row and take
    // clicks beside the words.
    const ImVec2 toggle_size(ImGui::CalcTextSize("Show Counts").x, 0.0f);
    if (ImGui::Selectable("Show Counts", state.show_counts, ImGuiSelectableFlags_None, toggle_size)) state.show_counts = !state.show_counts;
    if (state.show_counts) counts_window(viewer, state.low_level, state.show_counts);
    ImGui::Checkbox("Low Level", &state.low_level);
    ImGui::Checkbox("Unique Name", &state.unique_name);
    ImGui::Checkbox("Geometries", &state.show_geometries);
    ImGui::Checkbox("Joints", &state.show_joints);
    ImGui::Checkbox("Expand All", &state.expand_all);
    ImGui::Separator();
    // Stored before any row is drawn, so clicks in the tree go with this frame's Shift state.
    state.multi_select = ImGui::GetIO().KeyShift;
    if (ImGui::BeginChild("scene_tree", ImVec2(0.0f, 0.0f), true)) {
        const BodyTextScope body_text;
        // Built after the checkboxes, so it holds the values just set.
        DrawContext context{state, state.unique_name, state.show_geometries, state.show_joints, state.expand_all};
        if (!state.low_level) {
            HighTreeDrawer{}.draw(viewer, context);
        } else if (!viewer.scene().links.empty()) {
            // Link 0 exists because the list was found not to be empty. Links that cannot be
            // reached through its children are not drawn.
            LowSceneDrawer{}.draw_link(viewer.scene(), 0, context);
        }
    }
    // Like End, EndChild is required whatever BeginChild returned.
    ImGui::EndChild();
}

}  // namespace zirivirid::ui::scene_tree
