/*
 * Groups the time, transform, visibility, asset and diagnostics plugins, added in that order.
 */
#include <render_platform/app/default_plugins.hpp>

namespace render_platform::app {

PluginGroupBuilder DefaultPlugins::build() {
    PluginGroupBuilder builder(name());
    builder.add(TimePlugin()).add(TransformPlugin()).add(VisibilityPlugin()).add(AssetPlugin()).add(DiagnosticsPlugin());
    return builder;
}

}  // namespace render_platform::app
