#pragma once

// The selection inspector ("Selection"): read-only details of every selected
// link, geometry and picked mesh, and the names of the spawned render
// assets that the mesh details show.

#include <tarquen_editor/view/view.hpp>

#include <rararerud_hl/model/viewer.hpp>
#include <render_platform/app/asset_id.hpp>
#include <render_platform/app/observer.hpp>
#include <render_platform/app/plugin.hpp>
#include <render_platform/app/system_param.hpp>
#include <render_platform/app/world.hpp>

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>

namespace zirivirid::ui::selection_info {

using AssetNames = std::unordered_map<render_platform::app::UntypedAssetId, std::string, render_platform::app::AssetIdHash>;

/// Triggered once a scene's render assets are spawned.
struct AssetsHandleKeyEvent {
    AssetNames materials;
    AssetNames meshes;
};

/// A resource: the names of the last spawn's material and mesh assets.
struct AssetsInfoMap {
    AssetNames material_names;
    AssetNames mesh_names;
};

/// Replaces both tables by the event's.
void on_render_assets_loaded(render_platform::app::Trigger<AssetsHandleKeyEvent> loaded,
                             render_platform::app::ResMut<AssetsInfoMap> names);

/// The "Link" section of apparent link `link`.
void draw_link(const rararerud_hl::model::viewer::SceneTreeViewer& viewer, const rararerud_hl::model::viewer::LinkView& link);
/// The "Geometry" section of apparent geometry `geometry`.
void draw_geom(const rararerud_hl::model::viewer::SceneTreeViewer& viewer, std::size_t geometry);
/// The "Colliders" section: the low-level colliders geometry `geometry` produced.
void draw_colliders(const rararerud_hl::model::viewer::SceneTreeViewer& viewer, std::size_t geometry);

/// The panel's body into the current GUI window, from the world's
/// `SelectionState`, `RarareRud` and `AssetsInfoMap`. An item whose index
/// the current model lacks shows its type label only.
void draw_selection_info(render_platform::app::World& world);

class SelectionInspector final : public tarquen_editor::view::View {
public:
    static constexpr std::string_view kIdentity = "vorrik::selection";
    static constexpr std::string_view kTitle = "Selection";

    void on_register(render_platform::app::App& app) const override;
    void draw(tarquen_editor::view::ViewContext& context) const override;
};

/// The panel, the selection, the asset names and the system that turns 3-D
/// picks into the selection.
class SelectionInfoPlugin final : public render_platform::app::Plugin {
public:
    void build(render_platform::app::App& app) override;
};

}  // namespace zirivirid::ui::selection_info
