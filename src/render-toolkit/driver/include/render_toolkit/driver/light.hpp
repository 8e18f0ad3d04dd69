#pragma once

// Keeping lights that track a body placed and pointed every frame.

#include <render_platform/app/plugin.hpp>
#include <render_platform/app/world.hpp>

namespace render_toolkit::driver::light {

/// Places every directional and spot light carrying a `Track` from the
/// previous frame's global transforms (point lights keep their pose), then
/// clears `snap`. A followed or target entity that is gone, or has no global
/// transform, is logged as "Parent entity not found": the light loses its
/// `Track` and stays put.
void update_tracking_light_sys(render_platform::app::World& world);

/// Adds `update_tracking_light_sys` to `Update`.
class LightTrackingPlugin final : public render_platform::app::Plugin {
public:
    void build(render_platform::app::App& app) override;
};

}  // namespace render_toolkit::driver::light
