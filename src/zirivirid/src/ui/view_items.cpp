/*
 * Toolbar items for a viewport: image scaling, display mode and window camera scaling. For each,
 * `applies` decides from the kind of camera whether the item fits, and `draw` shows a button with
 * a popup under it. The popup edits a local copy, and the world is touched after the popup call
 * and only if the copy differs from what was read. Scaling settings are inserted on the viewport
 * entity, while a display mode goes through a queued command.
 */
#include "toolbar_popup.hpp"

#include <zirivirid/ui/camera.hpp>

#include <render_platform/render/camera.hpp>
#include <render_toolkit/spawn/camera.hpp>
#include <tarquen_editor/editor_toolbar.hpp>
#include <tarquen_editor/viewport.hpp>

#include <fmt/format.h>

#include <imgui.h>

#include <array>
#include <iterator>
#include <string>
#include <variant>

namespace zirivirid::ui::camera {
namespace {

namespace rp = render_platform::app;
namespace rr = render_platform::render;
namespace ev = tarquen_editor::viewport;
using render_toolkit::render_utils::override_utils::CameraRenderMode;
using render_toolkit::render_utils::override_utils::CameraRenderModeStatus;
using render_toolkit::render_utils::override_utils::SwitchCameraRenderModeCmd;
using render_toolkit::spawn::camera::SystemCamera;
using render_toolkit::spawn::camera::WindowCamera;

constexpr std::string_view kViewSize = "\u2194  View Size";

struct ModeChoice {
    const char* label;
    CameraRenderModeStatus pair;
};
// The popup lists the rows in this order. Two rows share the Segmentation mode and differ only in
// the number, so the whole pair identifies a choice, not the mode alone.
constexpr std::array<ModeChoice, 4> kModes{{
    {"Default", {1, CameraRenderMode::Rgb}},
    {"Segmentation Colorful", {0, CameraRenderMode::Segmentation}},
    {"Segmentation", {1, CameraRenderMode::Segmentation}},
    {"Depth", {1, CameraRenderMode::Depth}},
}};

// A camera can be despawned while something still refers to it, so having an entity is not enough.
bool live(std::optional<rp::Entity> camera, const rp::World& world) { return camera && world.is_alive(*camera); }

/// The viewport's bound camera when it still exists.
std::optional<rp::Entity> shown_camera(rp::Entity viewport, const rp::World& world) {
    if (!world.is_alive(viewport)) return std::nullopt;
    const auto* binding = world.get<ev::ViewportCameraBinding>(viewport);
    if (binding == nullptr || !live(binding->resolved(), world)) return std::nullopt;
    return binding->resolved();
}

}  // namespace

// Compares whole pairs: {0, Segmentation} gives "Segmentation Colorful" and {1, Segmentation}
// gives "Segmentation". A pair outside the table, such as {0, Depth}, falls back to the generic
// text. The result views string literals, so it stays valid after the call.
std::string_view display_mode_name(const CameraRenderModeStatus& status) {
    for (const ModeChoice& choice : kModes) {
        if (choice.pair == status) return choice.label;
    }
    return "Display Mode";
}

bool ImageScaleToolbarItem::applies(rp::Entity, std::optional<rp::Entity> camera, const rp::World& world) const {
    if (!live(camera, world)) return false;
    const auto* shown = world.get<rr::Camera>(*camera);
    return shown != nullptr && std::holds_alternative<rr::ImageTarget>(shown->target);
}

void ImageScaleToolbarItem::draw(tarquen_editor::view::ViewId, rp::Entity viewport, rp::World& world) const {
    const ev::ViewportImageScale* stored = world.is_alive(viewport) ? world.get<ev::ViewportImageScale>(viewport) : nullptr;
    // `read` keeps the starting values, or the defaults if the viewport has no component yet; the
    // checkboxes change only `scale`.
    const ev::ViewportImageScale read = stored != nullptr ? *stored : ev::ViewportImageScale{};
    ev::ViewportImageScale scale = read;
    const bool clicked = toolbar_button(kViewSize, width());
    tarquen_editor::toolbar::tooltip("Image Scaling");
    detail::toolbar_popup(clicked, [&] {
        ImGui::Checkbox("Fit to Size", &scale.fit_to_size);
        // The aspect setting can be edited only while fitting is on, but its value is kept when
        // fitting is turned off.
        ImGui::BeginDisabled(!scale.fit_to_size);
        ImGui::Checkbox("Keep Aspect Ratio", &scale.keep_aspect_ratio);
        ImGui::EndDisabled();
    });
    // Inserting only on a difference means that merely drawing the item never adds a default
    // component to the viewport.
    if (scale.fit_to_size != read.fit_to_size || scale.keep_aspect_ratio != read.keep_aspect_ratio) world.insert(viewport, scale);
}

bool DisplayModeToolbarItem::applies(rp::Entity, std::optional<rp::Entity> camera, const rp::World& world) const {
    return live(camera, world) && world.has<SystemCamera>(*camera);
}

void DisplayModeToolbarItem::draw(tarquen_editor::view::ViewId, rp::Entity viewport, rp::World& world) const {
    const CameraRenderModeStatus* status = world.get_resource<CameraRenderModeStatus>();
    const std::optional<rp::Entity> camera = shown_camera(viewport, world);
    // The status is a single world resource, not a value per viewport, so the popup is offered
    // only where the viewport's own binding leads to a live system camera.
    const bool free_shown = camera && world.has<SystemCamera>(*camera) && status != nullptr;
    const CameraRenderModeStatus current = status != nullptr ? *status : CameraRenderModeStatus{};
    // The buffer is a member reused between draws. The formatter appends, so without the clear the
    // label would grow on each frame.
    label_.clear();
    fmt::format_to(std::back_inserter(label_), "Display Mode: {}", display_mode_name(current));
    const std::string& label = label_;
    if (!free_shown) {
        ImGui::BeginDisabled();
        toolbar_button(label, width());
        ImGui::EndDisabled();
        // ImGui reports no hover for disabled items by default; the flag lets the tooltip explain
        // why the button is greyed out.
        if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) ImGui::SetTooltip("Display Mode is available for the Free camera");
        return;
    }
    const bool clicked = toolbar_button(label, width());
    tarquen_editor::toolbar::tooltip(label.c_str());
    // Stays empty unless a row is clicked in this frame. Clicking the row that is already current
    // fills it but queues nothing.
    std::optional<CameraRenderModeStatus> chosen;
    detail::toolbar_popup(clicked, [&] {
        for (const ModeChoice& choice : kModes) {
            if (ImGui::Selectable(choice.label, choice.pair == current)) chosen = choice.pair;
        }
    });
    // The switch records the pair in the status: the label follows from the next frame.
    if (chosen && *chosen != current) world.commands().queue(SwitchCameraRenderModeCmd{chosen->resolve_key, chosen->mode});
}

bool WindowScaleToolbarItem::applies(rp::Entity, std::optional<rp::Entity> camera, const rp::World& world) const {
    return live(camera, world) && world.has<WindowCamera>(*camera);
}

void WindowScaleToolbarItem::draw(tarquen_editor::view::ViewId, rp::Entity viewport, rp::World& world) const {
    const ev::ViewportFrame* stored = world.is_alive(viewport) ? world.get<ev::ViewportFrame>(viewport) : nullptr;
    // Unlike image scaling there is no default to fall back on: without a stored frame the item
    // draws nothing.
    if (stored == nullptr) return;
    // A full copy, so the insert below changes the lock and carries the other frame fields over as
    // they were.
    ev::ViewportFrame frame = *stored;
    const bool clicked = toolbar_button(kViewSize, width());
    tarquen_editor::toolbar::tooltip("Window Camera Scaling");
    detail::toolbar_popup(clicked, [&] { ImGui::Checkbox("Lock Aspect Ratio", &frame.lock_aspect_ratio); });
    if (frame.lock_aspect_ratio != stored->lock_aspect_ratio) world.insert(viewport, frame);
}

}  // namespace zirivirid::ui::camera
