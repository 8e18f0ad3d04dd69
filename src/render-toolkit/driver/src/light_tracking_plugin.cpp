/*
 * Registers the light tracking system in `Update` under its full name, without setting an order
 * against the other systems there.
 */
#include <render_toolkit/driver/light.hpp>

#include <render_platform/app/app.hpp>

namespace render_toolkit::driver::light {

void LightTrackingPlugin::build(render_platform::app::App& app) {
    app.add_systems(render_platform::app::Update{},
                    render_platform::app::system("render_toolkit::driver::light::update_tracking_light_sys",
                                                 update_tracking_light_sys));
}

}  // namespace render_toolkit::driver::light
