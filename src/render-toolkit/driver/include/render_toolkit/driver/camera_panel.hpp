#pragma once

// The "Pan Orbit Camera Settings" window: the field of view and near plane
// of the only orbit camera and the navigation settings of the pan-orbit
// driver. A host opens it by setting `CameraPanel::open` (and may set its
// position); the first frame places it just below the cursor, or at
// (0, 20) with the cursor outside the window, and a mouse press outside it
// closes it, as does there being no longer exactly one orbit camera. Speed
// changes set `NavigateSettings::pending_apply`; the mode and key speeds act
// at once. The perspective projection has no far plane here (depth is
// reversed to infinity), so there is no "Far" row and the near plane is
// limited to 0 to 50.
//
// Update, while the panel is open and a GUI context exists:
// "render_toolkit::driver::pan_orbit::pop_setting_panel".

#include <render_platform/app/world.hpp>

namespace render_toolkit::driver::pan_orbit {

/// The farthest near plane the panel offers.
inline constexpr float kPanelFarLimit = 50.0f;

void pop_setting_panel(render_platform::app::World& world);

}  // namespace render_toolkit::driver::pan_orbit
