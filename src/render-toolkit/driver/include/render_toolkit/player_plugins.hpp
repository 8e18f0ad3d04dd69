#pragma once

// The toolkit's plug-in group, nested in the application's own group.

#include <render_platform/app/plugin.hpp>

namespace render_toolkit {

/// Builds, in order: light tracking, the extended PBR material and, unless
/// `no_camera_driver`, camera driving.
class TsdPlayerPlugins final : public render_platform::app::NamedPluginGroup<TsdPlayerPlugins> {
public:
    bool no_camera_driver = false;

    render_platform::app::PluginGroupBuilder build() override;
};

}  // namespace render_toolkit
