/*
 * Adds pointer picking and one highlight plugin per material type, for the standard material and
 * the extended PBR one. Each lambda runs at start-up, once the material store exists, and puts one
 * green material in it that every selected mesh of that type shares.
 */
#include <render_toolkit/selection_highlight/selection_highlight.hpp>

#include <render_toolkit/shader/pbr.hpp>

namespace render_toolkit::selection_highlight {

namespace rr = render_platform::render;

void DefaultSelectionHighlightPlugin::build(render_platform::app::App& app) {
    // Settings the application inserted earlier are kept; the highlight systems' run condition
    // reads this resource.
    if (!app.world().contains_resource<SelectionHighlightPluginSettings>()) app.world().init_resource<SelectionHighlightPluginSettings>();
    app.add_plugins(picking::PickingPlugin{});
    app.add_plugins(SelectionHighlightPlugin<rr::StandardMaterial>([](render_platform::app::Assets<rr::StandardMaterial>& store) {
        rr::StandardMaterial selected;
        selected.base_color = kSelectedColor;
        // With no global hovered or pressed material, those states resolve to the entity's own or
        // its initial one.
        return GlobalSelectionHighlight<rr::StandardMaterial>{std::nullopt, std::nullopt, store.add(selected)};
    }));
    app.add_plugins(SelectionHighlightPlugin<shader::PbrMaterial>([](render_platform::app::Assets<shader::PbrMaterial>& store) {
        shader::PbrMaterial selected;
        selected.base.base_color = kSelectedColor;
        return GlobalSelectionHighlight<shader::PbrMaterial>{std::nullopt, std::nullopt, store.add(selected)};
    }));
}

}  // namespace render_toolkit::selection_highlight
