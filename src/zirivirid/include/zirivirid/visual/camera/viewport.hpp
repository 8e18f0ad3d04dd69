#pragma once

// Window cameras shown in viewport panels. Each window camera belongs to at
// most one viewport: the first viewport whose binding resolves to it owns
// it, a later one is refused ("Viewport {} cannot bind exclusive Camera {};
// it is owned by Viewport {}") and its binding reset to `Unbound`. The
// owner is released when the viewport closes, unbinds or binds another
// camera. A camera draws only while its owner is shown: its output
// rectangle is the owner's frame cut from the window (fitted to the
// camera's fixed resolution, or to 1, when the frame keeps the aspect
// ratio), and it is active while that rectangle exists and `CameraEnabled`
// says so. A camera no viewport owns is inactive, with no rectangle,
// targeting the window.
//
// Then the orbit controller's `ActiveCameraData` is written, every frame: the
// camera of the one shown viewport that owns the input while a button is
// held, else of the one under the pointer, when that camera is active and
// owned by it, with its fitted output size and the window's size in logical
// pixels; empty otherwise; `manual` always.
//
// PostUpdate, before the camera-input set, in order:
// "zirivirid::visual::camera::viewport::sync_window_camera_outputs",
// "zirivirid::visual::camera::viewport::sync_camera_input".

#include <render_platform/app/plugin.hpp>
#include <render_platform/app/world.hpp>

namespace zirivirid::visual::camera::viewport {

/// Marks the entity standing for the primary window, whose
/// `tarquen_editor::viewport::WindowResolution` follows the window shell's
/// window; viewport frames name it as their window.
struct PrimaryWindowEntity {};

void sync_window_camera_outputs(render_platform::app::World& world);
void sync_camera_input(render_platform::app::World& world);

/// Spawns the primary window's entity, which is the editor's
/// `EditorWindow` as well, and adds both systems; windowed runs only, after
/// `MultibodyCameraPlugin` (which inserts `ActiveCameraData`).
class MultibodyCameraViewportPlugin final : public render_platform::app::Plugin {
public:
    void build(render_platform::app::App& app) override;
};

}  // namespace zirivirid::visual::camera::viewport
