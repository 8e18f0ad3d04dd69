/*
 * Switches the primary window between fullscreen and windowed when F11 is pressed, checked by a
 * system on each update; without a primary window it does nothing.
 */
#include <zirivirid/fullscreen/fullscreen.hpp>

#include <render_platform/app/app.hpp>
#include <render_platform/window/window_plugin.hpp>

namespace zirivirid::fullscreen {

namespace rw = render_platform::window;

void toggle_fullscreen(render_platform::app::World& world) {
    const auto* primary = world.get_resource<rw::PrimaryWindow>();
    if (primary == nullptr) return;
    rw::Window& window = primary->window();
    // Tests for a fresh press, not a held key, so holding F11 does not flip the window on every
    // update.
    if (!window.input().keys.just_pressed().contains(rw::KeyCode::named(rw::Key::F11))) return;
    window.set_fullscreen(!window.fullscreen());
}

void FullscreenPlugin::build(render_platform::app::App& app) {
    app.add_systems(render_platform::app::Update{}, render_platform::app::system("zirivirid::fullscreen::toggle_fullscreen", toggle_fullscreen));
}

}  // namespace zirivirid::fullscreen
