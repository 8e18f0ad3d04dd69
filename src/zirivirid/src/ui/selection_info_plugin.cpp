/*
 * Registers the selection panel with the editor and sets up what feeds it: the selection list, the
 * asset name table, the pick events, and the observers and systems that react to them. Two update
 * systems read the same pick events; one records them in the list, the other spreads the pick flag
 * over the whole link.
 */
#include <zirivirid/ui/selection_info.hpp>

#include <zirivirid/ui/selection.hpp>
#include <zirivirid/ui/selection_sync.hpp>

#include <tarquen_editor/add_panel.hpp>
#include <tarquen_editor/view/registry.hpp>

namespace zirivirid::ui::selection_info {

namespace rp = render_platform::app;
namespace ss = render_toolkit::scene_selection;

void SelectionInspector::on_register(rp::App& app) const {
    tarquen_editor::add_panel::register_add_panel<SelectionInspector>(app, kTitle, false);
}

void SelectionInspector::draw(tarquen_editor::view::ViewContext& context) const { draw_selection_info(context.world); }

void SelectionInfoPlugin::build(rp::App& app) {
    tarquen_editor::view::register_view<SelectionInspector>(app);
    // The scene tree plugin makes the same call, because its own system writes to this list too.
    app.world().init_resource<selection::SelectionState>();
    app.world().init_resource<AssetsInfoMap>();
    app.add_event<render_toolkit::picking::PointerEvent<ss::Select>>();
    app.add_event<render_toolkit::picking::PointerEvent<ss::Deselect>>();
    app.add_observer(rp::observer("zirivirid::ui::selection_info::on_render_assets_loaded", on_render_assets_loaded));
    app.add_observer(rp::observer("zirivirid::ui::selection_info::clear_selection_on_spawn", selection::clear_selection_on_spawn));
    app.add_systems(rp::Update{},
                    rp::system("zirivirid::ui::selection_info::sync_pick_selection_to_state", selection::sync_pick_selection_to_state));
    // No order is set against the system above, and none is needed: that one writes the selection
    // list, this one only the pick flags.
    app.add_systems(rp::Update{}, rp::system("zirivirid::ui::selection_info::pick_whole_links", selection::pick_whole_links));
}

}  // namespace zirivirid::ui::selection_info
