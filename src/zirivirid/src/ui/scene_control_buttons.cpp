/*
 * Draws the reset and reload buttons and handles their keyboard shortcuts. A click or a shortcut
 * puts a command in a local queue, which is applied to the world after both buttons are done.
 */
#include <zirivirid/command/scene_commands.hpp>
#include <zirivirid/ui/toolbar.hpp>

#include <render_platform/app/command_queue.hpp>
#include <render_platform/window/window_plugin.hpp>
#include <tarquen_editor/stop.hpp>

#include <imgui.h>

namespace zirivirid::ui::toolbar {
namespace {

namespace rp = render_platform::app;
namespace window = render_platform::window;

/// Left Control held and `key` down in this frame, outside text input.
bool shortcut(rp::World& world, const window::KeyboardInput& keys, window::Key key) {
    // Only the left Control key counts.
    return keys.pressed().contains(window::KeyCode::named(window::Key::ControlLeft)) &&
           tarquen_editor::toolbar::just_pressed(world, key);
}

}  // namespace

void SceneControlButtons::draw(rp::World& world) const {
    const window::PrimaryWindow* primary = world.get_resource<window::PrimaryWindow>();
    if (primary == nullptr) tarquen_editor::stop("scene control system params should be valid");
    const window::KeyboardInput& keys = primary->window().input().keys;
    // Commands wait here because keys refers to data owned by the world, which should not change
    // while it is still being read.
    rp::CommandQueue queue;
    const bool reset_clicked = tarquen_editor::toolbar::tool_button(false, "\U0001F504");
    tarquen_editor::toolbar::tooltip("Reset: Ctrl+E");
    // A click and the shortcut in the same frame still queue one reset.
    if (reset_clicked || shortcut(world, keys, window::Key::KeyE)) {
        queue.push("zirivirid::command::ResetAllScenes", command::ResetAllScenes{});
    }
    const bool reload_clicked = tarquen_editor::toolbar::tool_button(false, "\U0001F501");
    tarquen_editor::toolbar::tooltip("Reload: Ctrl+R");
    if (reload_clicked || shortcut(world, keys, window::Key::KeyR)) {
        queue.push("zirivirid::command::ReloadModelFile", command::ReloadModelFile{});
    }
    // If both were requested, the reset was queued ahead of the reload.
    world.apply_commands(queue);
}

}  // namespace zirivirid::ui::toolbar
