/*
 * Draws the camera settings window as a two-column table and writes the edits straight into the
 * camera's projection and the navigation settings. `pop_setting_panel` finds the camera, fixes the
 * window's position on the first frame, draws both sections and then checks whether a press fell
 * outside. The helpers `heading` and `label` each start a row and leave the second column current,
 * so the widget that follows lands beside its text.
 */
#include <render_toolkit/driver/camera_panel.hpp>

#include <render_toolkit/driver/orbit_camera.hpp>
#include <render_toolkit/driver/pan_orbit.hpp>

#include <render_platform/app/query.hpp>
#include <render_platform/render/projection.hpp>
#include <render_platform/window/input_state.hpp>

#include <imgui.h>

#include <variant>

namespace render_toolkit::driver::pan_orbit {
namespace {

namespace app = render_platform::app;
namespace rr = render_platform::render;
namespace rw = render_platform::window;

void heading(const char* text) {
    ImGui::TableNextRow();
    ImGui::TableNextColumn();
    ImGui::TextColored(ImGui::GetStyleColorVec4(ImGuiCol_PlotHistogram), "%s", text);
    ImGui::Separator();
    ImGui::TableNextColumn();
}

void label(const char* text, const char* hover = nullptr) {
    ImGui::TableNextRow();
    ImGui::TableNextColumn();
    ImGui::TextUnformatted(text);
    if (hover != nullptr && ImGui::IsItemHovered()) ImGui::SetTooltip("%s", hover);
    ImGui::TableNextColumn();
}

// Shows nothing for a projection that is not perspective, and then leaves it unmarked as well.
void scene_ui(app::Mut<rr::Projection> projection, const SceneCameraSettings& limits) {
    auto* perspective = std::get_if<rr::PerspectiveProjection>(&projection.bypass_change_detection().kind);
    if (perspective == nullptr) return;
    heading("Scene");
    label("Field of View");
    float degrees = perspective->fov * kDegreesPerRadian;
    // The field of view is kept in radians and shown in degrees, 0.7854 as 45.0°. It is written
    // back only on an edit, so that repeated conversion cannot make it drift.
    if (ImGui::SliderFloat("##fov", &degrees, limits.fov_min_degrees, limits.fov_max_degrees, "%.1f°")) {
        perspective->fov = degrees * kRadiansPerDegree;
    }
    label("Near");
    // Each plane bounds the other's slider; the far slider already uses the near value edited in
    // this frame.
    ImGui::SliderFloat("##near", &perspective->near, 0.0f, perspective->far);
    label("Far");
    ImGui::SliderFloat("##far", &perspective->far, perspective->near, kPanelFarLimit);
    // The sliders write through a pointer taken past change detection, so the change has to be
    // reported by hand.
    projection.set_changed();
}

void navigate_ui(NavigateSettings& settings) {
    heading("Navigation");
    label("Mode");
    // The explicit text size keeps the entry from filling the column, which leaves room for "Fly"
    // on the same line.
    if (ImGui::Selectable("Orbit", settings.mode == NavigateMode::Orbit, 0, ImGui::CalcTextSize("Orbit"))) settings.mode = NavigateMode::Orbit;
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("Orbit around focus");
    ImGui::SameLine();
    if (ImGui::Selectable("Fly", settings.mode == NavigateMode::Fly, 0, ImGui::CalcTextSize("Fly"))) settings.mode = NavigateMode::Fly;
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("Fly freely like FPS games");
    label("Orbit Speed");
    if (ImGui::SliderFloat("##orbit_speed", &settings.orbit_speed, 0.0f, 5.0f)) settings.pending_apply = true;
    label("Pan Speed");
    if (ImGui::SliderFloat("##pan_speed", &settings.pan_speed, 0.0f, 5.0f)) settings.pending_apply = true;
    label("Key Move Speed", "Q/W/E/A/S/D speed");
    ImGui::SliderFloat("##key_move_speed", &settings.key_move_speed, 0.0f, 1.0f);
    label("Key Fast Move Speed", "Shift + Q/W/E/A/S/D speed");
    ImGui::SliderFloat("##key_fast_move_speed", &settings.key_fast_move_speed, 0.0f, 1.0f);
}

// Dropping the position makes the next opening place the window by the cursor again.
void close(CameraPanel& panel) {
    panel.position.reset();
    panel.open = false;
}

}  // namespace

void pop_setting_panel(app::World& world) {
    if (ImGui::GetCurrentContext() == nullptr) return;
    app::Mut<CameraPanel> panel = world.resource_mut<CameraPanel>();
    auto camera = world.query<app::Entity, app::With<OrbitCamera>, app::With<rr::Projection>>().single();
    if (!camera) {
        close(*panel);
        return;
    }
    // Chosen once per opening, so the window does not follow the cursor. Physical pixels become
    // logical ones: a cursor at (300, 200) with scale factor 2 gives (150, 100), and the window
    // opens at (150, 120).
    if (!panel.read().position) {
        Eigen::Vector2f at = Eigen::Vector2f::Zero();
        auto window = world.query<const rw::WindowState>().single();
        if (window) {
            if (const std::optional<Eigen::Vector2f> cursor = (*window).cursor_inside()) at = *cursor / (*window).scale_factor();
        }
        panel->position = at;
    }
    const Eigen::Vector2f position = *panel.read().position;
    ImGui::SetNextWindowPos(ImVec2(position.x(), position.y() + 20.0f));
    ImGui::Begin("Pan Orbit Camera Settings", nullptr, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings);
    // `EndTable` belongs only to a `BeginTable` that returned true, whereas `End` must follow
    // `Begin` in either case.
    if (ImGui::BeginTable("##camera_settings", 2)) {
        scene_ui(world.get_mut<rr::Projection>(*camera), world.resource<SceneCameraSettings>());
        navigate_ui(*world.resource_mut<NavigateSettings>());
        ImGui::EndTable();
    }
    // Position and size refer to the current window, so they must be read before `End`.
    const ImVec2 min = ImGui::GetWindowPos();
    const ImVec2 size = ImGui::GetWindowSize();
    ImGui::End();
    const auto* buttons = world.get_resource<rw::MouseInput>();
    if (buttons == nullptr || buttons->just_pressed().empty()) return;
    const ImVec2 pointer = ImGui::GetIO().MousePos;
    // An invalid mouse position counts as outside; the window's edges count as inside.
    const bool inside = ImGui::IsMousePosValid(&pointer) && pointer.x >= min.x && pointer.y >= min.y && pointer.x <= min.x + size.x &&
                        pointer.y <= min.y + size.y;
    if (!inside) close(*panel);
}

}  // namespace render_toolkit::driver::pan_orbit
