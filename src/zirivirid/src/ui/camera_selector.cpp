/*
 * Provides the toolbar button that shows a viewport's camera, and the popup to pick another one or
 * open it in a new viewport. Each draw rebuilds the camera list from the system camera and the
 * scenes, then draws the button and popup from it. Clicks are collected in a Choice and carried
 * out after the popup is finished, so the world stays unchanged while its rows are drawn. Picking
 * a camera replaces the viewport's binding, whereas opening one goes through ViewerCommands.
 */
#include "toolbar_popup.hpp"
#include "viewport_cameras.hpp"

#include <zirivirid/render/render_world.hpp>
#include <zirivirid/ui/camera.hpp>
#include <zirivirid/visual/scene_visualization.hpp>

#include <render_platform/app/hierarchy.hpp>
#include <render_platform/app/query.hpp>
#include <render_toolkit/spawn/camera.hpp>
#include <tarquen_editor/editor_gui.hpp>
#include <tarquen_editor/editor_toolbar.hpp>
#include <tarquen_editor/stop.hpp>
#include <tarquen_editor/viewport.hpp>
#include <tarquen_editor/viewport_view.hpp>
#include <vorrik_log/log.hpp>

#include <fmt/format.h>

#include <imgui.h>

#include <algorithm>
#include <iterator>
#include <variant>

namespace zirivirid::ui::camera {
namespace rp = render_platform::app;

// Counts all matches, because with two or more there is no telling which is meant, and the result
// is then as empty as with none.
std::optional<rp::Entity> only_system_camera(rp::World& world) {
    std::optional<rp::Entity> found;
    std::size_t count = 0;
    for (rp::Entity camera : world.query<rp::Entity, rp::With<render_toolkit::spawn::camera::SystemCamera>>()) {
        found = camera;
        ++count;
    }
    return count == 1 ? found : std::nullopt;
}

tarquen_editor::layout::ViewerLayout viewport_showing(rp::Entity camera) {
    using tarquen_editor::viewport::Viewport;
    return Viewport::camera(Viewport::builder(), camera).build();
}

namespace {

namespace ev = tarquen_editor::viewport;
using render_toolkit::spawn::camera::SystemCamera;
using render_toolkit::spawn::camera::WindowCamera;


/// What a click in the popup asked for.
struct Choice {
    /// Empty optional inside: "No Camera".
    std::optional<std::optional<rp::Entity>> camera;
    // Set by the arrow button, independently of the choice above: it leaves this viewport's own
    // binding alone.
    std::optional<rp::Entity> new_viewport;
};

// The WindowCamera component makes the difference: a camera without it counts as an image output
// and has no bound viewport.
AvailableCamera entry(const rp::World& world, std::string label, rp::Entity camera) {
    const WindowCamera* window = world.get<WindowCamera>(camera);
    return AvailableCamera{std::move(label), camera, window != nullptr ? window->viewport : std::nullopt, window == nullptr};
}

/// A list row: the camera itself, and "↗" to open it beside this viewport.
void draw_camera_option(const AvailableCamera& camera, rp::Entity viewport, std::optional<rp::Entity> current,
                        Choice& choice) {
    // A camera bound elsewhere cannot be chosen here, but the one bound to this very viewport
    // stays selectable.
    const bool choosable = !camera.bound_viewport || *camera.bound_viewport == viewport;
    // Stricter than choosing: a window camera already bound to a viewport, even this one, cannot
    // be opened in another. Image outputs always can.
    const bool openable = !camera.bound_viewport || camera.is_image_output;
    const float h = ImGui::GetFrameHeight();
    const float s = ImGui::GetStyle().ItemSpacing.x;
    // The arrow button has the same label in each row, and camera names may repeat, so the entity
    // index keeps the widget IDs apart.
    ImGui::PushID(static_cast<int>(camera.entity.index()));
    ImGui::BeginDisabled(!choosable);
    // Leaves room for the square button and the gap: with 200 px available, a height of 20 and a
    // gap of 8, the row is 172 px wide. It does not shrink below its own height.
    if (ImGui::Selectable(camera.label.c_str(), current == camera.entity, 0,
                          ImVec2(std::max(ImGui::GetContentRegionAvail().x - h - s, h), h))) {
        choice.camera = std::optional<rp::Entity>(camera.entity);
    }
    ImGui::EndDisabled();
    // ImGui reports no hover on disabled items without this flag, and the explanation is needed
    // exactly when the row is disabled.
    if (!choosable && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) ImGui::SetTooltip("Already bound to another Viewport");
    ImGui::SameLine();
    ImGui::BeginDisabled(!openable);
    if (ImGui::Button("\u2197", ImVec2(h, h))) {
        choice.new_viewport = camera.entity;
        // Unlike a Selectable, a Button does not close the popup by itself.
        ImGui::CloseCurrentPopup();
    }
    ImGui::EndDisabled();
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) {
        ImGui::SetTooltip("%s", openable ? "Show in New Viewport" : "Already bound to a Viewport");
    }
    ImGui::PopID();
}

/// A separator, the dimmed heading and the rows of one kind of output.
void draw_group(const char* heading, const std::vector<AvailableCamera>& cameras, bool images, rp::Entity viewport,
                std::optional<rp::Entity> current, Choice& choice) {
    // A group without cameras gets neither a separator nor a heading.
    if (std::none_of(cameras.begin(), cameras.end(), [&](const AvailableCamera& c) { return c.is_image_output == images; })) return;
    ImGui::Separator();
    ImGui::TextDisabled("%s", heading);
    for (const AvailableCamera& camera : cameras) {
        if (camera.is_image_output == images) draw_camera_option(camera, viewport, current, choice);
    }
}

}  // namespace

std::vector<AvailableCamera> available_cameras(rp::World& world) {
    std::vector<AvailableCamera> cameras;
    list_available_cameras(world, cameras);
    return cameras;
}

// Refills the caller's vector so its storage can be reused from frame to frame. The free camera
// comes first, followed by the scene cameras in scene order.
void list_available_cameras(rp::World& world, std::vector<AvailableCamera>& cameras) {
    cameras.clear();
    if (const std::optional<rp::Entity> free = only_system_camera(world)) cameras.push_back(entry(world, "Free", *free));
    const render::RenderWorld* render_world = world.get_resource<render::RenderWorld>();
    if (render_world == nullptr) return;
    const bool several = render_world->scenes.size() > 1;
    for (const rp::Entity scene : render_world->scenes) {
        // The list may still name a scene that is gone, so liveness is checked before the
        // component is looked up. The cameras below get the same check.
        const auto* visualization = world.is_alive(scene) ? world.get<scene::SceneVisualization>(scene) : nullptr;
        if (visualization == nullptr) continue;
        for (std::size_t position = 0; position < visualization->cameras.size(); ++position) {
            const rp::Entity camera = visualization->cameras[position];
            if (!world.is_alive(camera)) continue;
            const rp::Name* name = world.get<rp::Name>(camera);
            // Numbers start at 1 and count dead cameras too, so the others keep their numbers: if
            // the first of three dies, "Scene Camera 2" and "Scene Camera 3" remain.
            std::string label = name != nullptr ? name->value : fmt::format("Scene Camera {}", position + 1);
            // With more than one scene the same camera name can occur in each, hence a label such
            // as "World 1 / Scene Camera 2".
            if (several) label = fmt::format("World {} / {}", visualization->world_index, label);
            cameras.push_back(entry(world, std::move(label), camera));
        }
    }
}

bool CameraSelectorToolbarItem::applies(rp::Entity viewport, std::optional<rp::Entity>, const rp::World& world) const {
    return world.is_alive(viewport) && world.has<ev::ViewportCameraBinding>(viewport);
}

void CameraSelectorToolbarItem::draw(tarquen_editor::view::ViewId view, rp::Entity viewport, rp::World& world) const {
    const auto* binding = world.is_alive(viewport) ? world.get<ev::ViewportCameraBinding>(viewport) : nullptr;
    const std::optional<rp::Entity> current = binding != nullptr ? binding->resolved() : std::nullopt;
    list_available_cameras(world, cameras_);
    const std::vector<AvailableCamera>& cameras = cameras_;
    const auto shown = std::find_if(cameras.begin(), cameras.end(), [&](const AvailableCamera& c) { return c.entity == current; });
    // Views the label inside cameras_, so it holds until the list is next refilled. A camera that
    // is bound but not in the list reads "Select Camera".
    const std::string_view label = shown != cameras.end() && current ? std::string_view(shown->label) : "Select Camera";
    label_.clear();
    fmt::format_to(std::back_inserter(label_), "\U0001F4F7  {}", label);
    tooltip_.clear();
    fmt::format_to(std::back_inserter(tooltip_), "Camera: {}", label);
    const bool clicked = toolbar_button(label_, width());
    tarquen_editor::toolbar::tooltip(tooltip_.c_str());
    Choice choice;
    detail::toolbar_popup(clicked, [&] {
        // Sets the outer optional and leaves the inner one empty, which tells "No Camera" apart
        // from no click at all.
        if (ImGui::Selectable("No Camera", !current)) choice.camera = std::optional<rp::Entity>();
        draw_group("Window Outputs", cameras, false, viewport, current, choice);
        draw_group("Image Outputs", cameras, true, viewport, current, choice);
    });

    if (choice.new_viewport) {
        auto commands = tarquen_editor::expect_resource<tarquen_editor::ViewerCommands>(world);
        // Docks the new view as a sibling of the one whose toolbar was used.
        if (commands->show_at(viewport_showing(*choice.new_viewport),
                              tarquen_editor::workspace::DockTarget{tarquen_editor::workspace::DockTarget::SiblingOf{view}})) {
            vorrik_log::debug(kLogTarget, "opening Camera in a new Viewport");
        } else {
            vorrik_log::warn(kLogTarget, "failed to show Camera {} in a new Viewport", *choice.new_viewport);
        }
    }
    if (!choice.camera) return;
    if (const std::optional<rp::Entity> chosen = *choice.camera) {
        // Choosing the camera already shown writes nothing, so the binding is not replaced
        // needlessly.
        if (current != chosen) world.insert(viewport, ev::ViewportCameraBinding{ev::Direct{*chosen}});
    } else if (current) {
        // Reached for "No Camera" while one is shown. current is set only if the viewport had a
        // binding, which the dereference relies on.
        world.get_mut<ev::ViewportCameraBinding>(viewport)->binding = ev::Unbound{};
    }
}

}  // namespace zirivirid::ui::camera
