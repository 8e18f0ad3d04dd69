/*
 * Decides whether a camera may react to the pointer or the keyboard this frame, and which camera
 * that is. With an editor present, the answer depends on which active viewport is hovered or owns
 * the input; without one, only the window and the GUI's claims count. The plug-in places the input
 * systems between the reading of those claims and the orbit controller.
 */
#include <render_toolkit/driver/camera_input.hpp>

#include <render_toolkit/driver/orbit_controller.hpp>
#include <render_toolkit/spawn/camera.hpp>

#include <tarquen_editor/editor.hpp>
#include <tarquen_editor/view/components.hpp>
#include <tarquen_editor/viewport.hpp>

#include <render_platform/app/app.hpp>
#include <render_platform/window/input_state.hpp>

namespace render_toolkit::driver::camera_input {
namespace {

namespace app = render_platform::app;
namespace rw = render_platform::window;
namespace view = tarquen_editor::view;
namespace vp = tarquen_editor::viewport;

}  // namespace

bool CameraInputGateParam::editor_present() const { return world_->contains_resource<tarquen_editor::Editor>(); }

std::optional<app::Entity> CameraInputGateParam::resolve_input_camera(bool from_hovered) const {
    // The outer optional tells that a marked viewport was seen, the inner one whether it resolved
    // to a camera. A second marked viewport is therefore ambiguous even when the first has no
    // camera.
    std::optional<std::optional<app::Entity>> found;
    for (auto [binding, hovered, owner] :
         world_->query<const vp::ViewportCameraBinding, app::Opt<const view::ViewHovered>, app::Opt<const view::ViewInputOwner>,
                       app::With<vp::ViewportState>, app::With<view::ViewActive>>()) {
        const bool marked = from_hovered ? hovered != nullptr : owner != nullptr;
        if (!marked) continue;
        if (found) return std::nullopt;  // two marked viewports: ambiguous
        found = binding.resolved();
    }
    if (!found || !*found) return std::nullopt;
    const app::Entity camera = **found;
    if (!world_->is_alive(camera) || !world_->has<spawn::camera::WindowCamera>(camera)) return std::nullopt;
    return camera;
}

bool CameraInputGateParam::allows_pointer(bool hover_only) const {
    auto window = world_->query<const rw::WindowState, app::With<rw::PrimaryWindowMarker>>().single();
    if (!window || !(*window).cursor_inside()) return false;
    const bool editor = editor_present();
    bool viewports_allow = false;
    if (editor) {
        const std::optional<app::Entity> hovered = resolve_input_camera(true);
        // Hovering is enough for `hover_only`; otherwise the hovered camera must also be the one
        // that owns the input.
        viewports_allow = hover_only ? hovered.has_value() : hovered.has_value() && hovered == resolve_input_camera(false);
    }
    const auto* gui = world_->get_resource<rw::GuiInputClaims>();
    // Without GUI claims the pointer is free in a plain application but refused under the editor.
    if (gui == nullptr) return !editor;
    if (editor) return viewports_allow && !(hover_only ? gui->wants_pointer : gui->using_pointer);
    return !(hover_only ? gui->wants_pointer : gui->pointer_over_area);
}

// Under the editor some viewport must own the input, whatever the GUI claims; a plain application
// needs only a GUI that does not want the keyboard.
bool CameraInputGateParam::allows_keyboard() const {
    const std::optional<app::Entity> owner = resolve_input_camera(false);
    const bool editor = editor_present();
    const auto* gui = world_->get_resource<rw::GuiInputClaims>();
    if (gui == nullptr) return !editor;
    if (editor && !owner) return false;
    return !gui->wants_keyboard;
}

void CameraInputPlugin::build(app::App& app) {
    // Earlier, the gate would judge by the previous frame's claims; later, the controller would
    // miss this frame's input.
    app.configure_sets(app::PostUpdate{}, app::set(std::string(CameraInputSystemSet))
                                              .after("render_platform::window::read_gui_claims")
                                              .before(std::string(orbit_controller::OrbitCameraSystemSet)));
}

}  // namespace render_toolkit::driver::camera_input
