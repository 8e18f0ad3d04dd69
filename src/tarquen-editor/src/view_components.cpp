/*
 * Registers the view component types through one registry write object, which lives until the
 * function returns.
 */
#include <tarquen_editor/view/components.hpp>

namespace tarquen_editor::view {

void register_view_components(render_platform::app::TypeRegistry& registry) {
    render_platform::app::TypeRegistry::Write types = registry.write();
    types.register_component<ViewVisibility>();
    types.register_component<ViewActive>();
    types.register_component<ViewHovered>();
    types.register_component<ViewInputOwner>();
}

}  // namespace tarquen_editor::view
