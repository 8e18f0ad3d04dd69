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
// PostUpdate, before the camera-input set:
// "zirivirid::visual::camera::viewport::sync_window_camera_outputs".

#include <render_platform/app/plugin.hpp>
#include <render_platform/app/world.hpp>

namespace zirivirid::visual::camera::viewport {

/// Marks the entity standing for the primary window, whose
/// `tarquen_editor::viewport::WindowResolution` follows the window shell's
/// window; viewport frames name it as their window.
struct PrimaryWindowEntity {};

void sync_window_camera_outputs(render_platform::app::World& world);

/// Spawns the primary window's entity, which is the editor's
/// `EditorWindow` as well, and the sync; windowed runs only.
class MultibodyCameraViewportPlugin final : public render_platform::app::Plugin {
public:
    void build(render_platform::app::App& app) override;
};

}  // namespace zirivirid::visual::camera::viewport
