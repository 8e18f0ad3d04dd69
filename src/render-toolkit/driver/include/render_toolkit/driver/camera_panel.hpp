#pragma once

// The "Pan Orbit Camera Settings" window: the field of view and clipping
// planes of the only orbit camera and the navigation settings of the pan-orbit
// driver. A host opens it by setting `CameraPanel::open` (and may set its
// position); the first frame places it just below the cursor, or at
// (0, 20) with the cursor outside the window, and a mouse press outside it
// closes it, as does there being no longer exactly one orbit camera. Speed
// changes set `NavigateSettings::pending_apply`; the mode and key speeds act
// at once. The near plane slides from 0 to the far plane and the far plane
// from the near plane to 50; depth itself reaches to infinity, but the far
// plane places the sky and its fog.
//
// Update, while the panel is open and a GUI context exists:
// "render_toolkit::driver::pan_orbit::pop_setting_panel".

#include <render_platform/app/world.hpp>

namespace render_toolkit::driver::pan_orbit {

/// The farthest far plane the panel offers.
inline constexpr float kPanelFarLimit = 50.0f;

void pop_setting_panel(render_platform::app::World& world);

}  // namespace render_toolkit::driver::pan_orbit
