/*
 * Adds the gizmo settings panel to the editor, both as a view and as an item for the Add Panel
 * list. The two registrations are separate, and each looks for an existing entry with the same
 * identity first, logging an error and keeping that entry if it finds one. Once registered, the
 * panel edits the world's `GizmosSettings` in place.
 */
#include <vorrik_render/gui/render_gui_plugin.hpp>

#include <zirivirid/gizmos/settings.hpp>
#include <zirivirid/ui/gizmos.hpp>

#include <tarquen_editor/add_panel.hpp>
#include <tarquen_editor/view/registry.hpp>

#include <vorrik_log/log.hpp>
#include <vorrik_utils/type_key.hpp>

#include <algorithm>

namespace vorrik_render::gui {

namespace {

constexpr std::string_view kLogTarget = "vorrik_render::gui";

}  // namespace

// `init_resource` gives a registry to search even if nothing has been registered yet. Identities
// are compared by their text.
void MiniGizmosInspector::on_register(render_platform::app::App& app) const {
    const auto& items = app.world().init_resource<tarquen_editor::add_panel::AddPanelRegistry>().items;
    const bool registered = std::ranges::any_of(items, [](const auto& item) { return item.identity.text() == kIdentity; });
    // A duplicate entry would end the render thread; the first one stays usable.
    if (registered) {
        vorrik_log::error(kLogTarget, "failed to register Add Panel item: {}",
                          tarquen_editor::add_panel::AddPanelRegistrationError(kIdentity).what());
        return;
    }
    tarquen_editor::add_panel::register_add_panel<MiniGizmosInspector>(app, kTitle, false);
}

// Without the settings resource the panel stays empty and logs an error on each draw.
void MiniGizmosInspector::draw(tarquen_editor::view::ViewContext& context) const {
    render_platform::app::Mut<zirivirid::gizmos::GizmosSettings> found =
        context.world.get_resource_mut<zirivirid::gizmos::GizmosSettings>();
    if (!found) {
        vorrik_log::error(kLogTarget, "Resource does not exist: {}", vorrik_utils::type_name<zirivirid::gizmos::GizmosSettings>());
        return;
    }
    zirivirid::gizmos::GizmosSettings& settings = *found;
    namespace panel = zirivirid::ui::gizmos;
    // The first four frames get a mutable reference, so their edits land directly in the live
    // resource. The line frame takes the whole view context instead.
    panel::camera_frustum_frame(settings);
    panel::collider_frame(settings);
    panel::joint_frame(settings);
    panel::site_frame(settings);
    panel::line_frame(context);
}

// The error object is built only for its message and is not thrown, so the app goes on building
// with the view it already has.
void RenderGuiPlugin::build(render_platform::app::App& app) {
    const tarquen_editor::view::ViewIdentity identity(MiniGizmosInspector::kIdentity);
    if (app.world().init_resource<tarquen_editor::view::ViewRegistry>().contains(identity.text())) {
        // Stopping here would end the render thread for a view that already works.
        vorrik_log::error(kLogTarget, "failed to register View: {}", tarquen_editor::view::ViewRegistrationError(identity).what());
        return;
    }
    tarquen_editor::view::register_view<MiniGizmosInspector>(app);
}

}  // namespace vorrik_render::gui
