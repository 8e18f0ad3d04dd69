#pragma once

// The layer's default plug-ins, in order: time, transform and visibility
// propagation, assets, the diagnostics store. The renderer and window layers
// bring groups of their own.

#include <render_platform/app/asset_plugin.hpp>
#include <render_platform/app/diagnostics.hpp>
#include <render_platform/app/plugin.hpp>
#include <render_platform/app/time.hpp>
#include <render_platform/app/transform.hpp>
#include <render_platform/app/visibility.hpp>

namespace render_platform::app {

class DefaultPlugins final : public NamedPluginGroup<DefaultPlugins> {
public:
    PluginGroupBuilder build() override;
};

}  // namespace render_platform::app
