#pragma once

// The scene tree panel ("Scene Hierarchy"): the loaded model as a
// collapsible tree of bodies' links with their joints and geometries, or
// the merged low-level scene. It is rebuilt every frame; a collapsed node's
// subtree is not walked, so the cost follows the expanded part only.

#include <zirivirid/ui/gui_text.hpp>
#include <zirivirid/ui/selection.hpp>

#include <tarquen_editor/view/view.hpp>

#include <rararerud/rararerud.hpp>
#include <rararerud_core/model/scene.hpp>
#include <rararerud_hl/model/viewer.hpp>
#include <render_platform/app/plugin.hpp>

#include <fmt/format.h>

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace zirivirid::ui::scene_tree {

using selection::SceneTreeItem;
using selection::SceneTreeSelection;
using selection::SceneTreeSelectionEvent;

/// A resource: the panel's options and the tree's selection.
struct SceneTreeViewState {
    /// Produced by this draw's clicks; forwarded as messages when it ends.
    std::vector<SceneTreeSelectionEvent> pending_events;
    SceneTreeSelection selection;
    bool unique_name = false;
    bool show_geometries = false;
    bool show_joints = false;
    bool expand_all = false;
    bool low_level = false;
    /// Also the open flag of the "Counts" window.
    bool show_counts = false;
    /// Shift is held (refreshed every draw).
    bool multi_select = false;

    /// One click: with Shift the node is toggled; without, it becomes the
    /// only selected node and every other one is deselected.
    void handle_selection_click(const SceneTreeItem& item);
};

using ui::Label;

/// What the draw of one tree reads from the options.
struct DrawContext {
    SceneTreeViewState& state;
    bool unique_name = false;
    bool show_geometries = false;
    bool show_joints = false;
    bool expand_all = false;

    /// "Link_{}"/full name with unique names, "Link-{}"/last path segment without.
    void link_name(Label& out, std::size_t link, const std::optional<std::string>& name) const;
    /// "Joint-{}" without unique names or a name, else the last path segment.
    void get_display_name(Label& out, const rararerud_hl::model::joint::ApparentJoint& joint, std::size_t index) const;
    /// "Geom-{}" without unique names or a name, else the last path segment.
    void get_display_name(Label& out, const rararerud_hl::model::collider::ApparentGeometry& geometry, std::size_t index) const;
};

/// "Hinge", "Slide", "R3", "T3" for low-level joint kinds 0 to 3.
std::string_view joint_kind_name(std::uint8_t kind);
/// The shape kind names of low-level collider tags 0 to 8.
std::string_view collider_kind_name(std::uint32_t tag);

/// The tree of the apparent model: each body's base link.
struct HighTreeDrawer {
    void draw(const rararerud_hl::model::viewer::SceneTreeViewer& viewer, DrawContext& context) const;
    void draw_link(const rararerud_hl::model::viewer::SceneTreeViewer& viewer, std::size_t link, DrawContext& context) const;
};

/// The tree of the low-level scene from its root link 0.
struct LowSceneDrawer {
    void draw_link(const rararerud_core::model::scene::LowPhyScene& scene, std::size_t link, DrawContext& context) const;
};

/// The panel's body into the current GUI window; clicks end up in
/// `state.pending_events`.
void draw_scene_tree(const rararerud::rararerud::RarareRud& sim, SceneTreeViewState& state);

class SceneTreeInspector final : public tarquen_editor::view::View {
public:
    static constexpr std::string_view kIdentity = "vorrik::scene_tree";
    static constexpr std::string_view kTitle = "Scene Hierarchy";

    /// The add-panel entry and the view state.
    void on_register(render_platform::app::App& app) const override;
    /// Draws the tree and forwards the clicks as `SceneTreeSelectionEvent`s.
    void draw(tarquen_editor::view::ViewContext& context) const override;
};

/// The panel, its messages and the system that turns them into 3-D
/// highlighting and the selection.
class SceneTreePlugin final : public render_platform::app::Plugin {
public:
    void build(render_platform::app::App& app) override;
};

}  // namespace zirivirid::ui::scene_tree
