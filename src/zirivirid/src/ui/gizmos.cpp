/*
 * Draws the panel that controls which debug shapes are shown and how they look. Its switches,
 * swatches and sliders write straight into the shared GizmosSettings resource, so there is no
 * apply step. The frame functions group related rows and are called in display order by the draw
 * method. The line rows differ: they edit the default configuration of the renderer's gizmos
 * instead of GizmosSettings.
 */
#include <zirivirid/ui/gizmos.hpp>

#include <render_platform/render/gizmos.hpp>
#include <tarquen_editor/add_panel.hpp>
#include <tarquen_editor/stop.hpp>
#include <tarquen_editor/toggle_switch.hpp>

#include <imgui.h>

#include <array>
#include <string_view>

namespace zirivirid::ui::gizmos {
namespace {

namespace rp = render_platform::app;
namespace rr = render_platform::render;
using zirivirid::gizmos::GizmosSettings;

// Reduces the colour editors to a clickable square, with no number fields or label beside it.
constexpr ImGuiColorEditFlags kSwatch = ImGuiColorEditFlags_NoInputs | ImGuiColorEditFlags_NoLabel;

/// A label, its hint shown only while the pointer rests on the label, and
/// the switch.
void toggle_row(const char* label, std::string_view hint, bool& on) {
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(label);
    // The hover test refers to the last item submitted, so it has to stay between the label and
    // the switch. The precision argument bounds the text by the view's size, as a string_view need
    // not end in a null character, and a percent sign in a hint is printed as it is.
    if (!hint.empty() && ImGui::IsItemHovered()) ImGui::SetTooltip("%.*s", static_cast<int>(hint.size()), hint.data());
    ImGui::SameLine();
    tarquen_editor::toggle_ui(on);
}

// Starts with SameLine, so it must follow the row it belongs to. This overload also edits alpha,
// through a bar in the picker.
void colour(const char* id, std::array<float, 4>& rgba) {
    ImGui::SameLine();
    ImGui::ColorEdit4(id, rgba.data(), kSwatch | ImGuiColorEditFlags_AlphaBar);
}

// For colours stored without alpha, where three floats are all ImGui may write.
void colour(const char* id, std::array<float, 3>& rgb) {
    ImGui::SameLine();
    ImGui::ColorEdit3(id, rgb.data(), kSwatch);
}

void slider_row(const char* label, float& value, float min, float max) {
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(label);
    ImGui::SameLine();
    // Every slider here is called "##value", so the pushed label is what keeps their ids apart;
    // two rows with the same label in one scope would collide.
    ImGui::PushID(label);
    // AlwaysClamp holds typed values to the range too, not just dragged ones.
    ImGui::SliderFloat("##value", &value, min, max, "%.3f", ImGuiSliderFlags_AlwaysClamp);
    ImGui::PopID();
}

const char* style_name(rr::GizmoLineStyle style) {
    switch (style) {
        case rr::GizmoLineStyle::solid: return "Solid";
        case rr::GizmoLineStyle::dotted: return "Dotted";
        case rr::GizmoLineStyle::dashed: return "Dashed";
    }
    // Reached only for a value outside the three enumerators, which is then shown as solid.
    return "Solid";
}

}  // namespace

// The switch is drawn before its flag is tested, so the scale slider appears or vanishes in the
// frame of the click. The swatch stays visible either way.
void camera_frustum_frame(GizmosSettings& settings) {
    toggle_row("Camera Frustums", "Show camera field", settings.draw_camera_frustum);
    colour("##camera frustum colour", settings.camera_frustum_color);
    if (settings.draw_camera_frustum) slider_row("Frustum Scale", settings.frustum_depth_percent, 0.1f, 5.0f);
}

// Hiding the ConvexHull row does not reset its flag: with both collider switches off the value is
// kept, and it shows again once either is turned on.
void collider_frame(GizmosSettings& settings) {
    toggle_row("Dynamic Collider", "", settings.draw_collider);
    colour("##dynamic collider colour", settings.collider_color);
    toggle_row("Static Collider", "", settings.draw_static_collider);
    colour("##static collider colour", settings.static_collider_color);
    // Read after both switches, so a click shows or hides the row this frame.
    if (settings.draw_collider || settings.draw_static_collider) toggle_row("ConvexHull", "", settings.draw_convex_collider);
}

// The size slider is shown even while joints are not drawn, unlike the frustum scale.
void joint_frame(GizmosSettings& settings) {
    toggle_row("Joint", "", settings.draw_joint);
    colour("##joint colour", settings.joint_color);
    slider_row("Joint Size", settings.joint_size, 0.001f, 2.0f);
}

void site_frame(GizmosSettings& settings) { toggle_row("Site", "Draw sites", settings.draw_site); }

// The settings edited here belong to the default gizmo group, so they reach whatever draws with
// that group, not just the shapes listed in this panel.
void line_frame(tarquen_editor::view::ViewContext& context) {
    rr::GizmoGroupConfig& config = tarquen_editor::expect_resource<rr::Gizmos>(context.world)->default_config();
    slider_row("Line Width", config.line_width, 0.0f, 5.0f);
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted("Line Type");
    ImGui::SameLine();
    if (ImGui::BeginCombo("##line type", style_name(config.style))) {
        for (const rr::GizmoLineStyle style : {rr::GizmoLineStyle::solid, rr::GizmoLineStyle::dotted, rr::GizmoLineStyle::dashed}) {
            // The style is written during the loop, so entries after the picked one already
            // compare against the new value.
            if (ImGui::Selectable(style_name(style), config.style == style)) config.style = style;
        }
        ImGui::EndCombo();
    }
}

void Gizmos::on_register(rp::App& app) const { tarquen_editor::add_panel::register_add_panel<Gizmos>(app, kTitle, false); }

void Gizmos::draw(tarquen_editor::view::ViewContext& context) const {
    // Bound by reference: a copy would lose each edit at the end of the frame.
    GizmosSettings& settings = *tarquen_editor::expect_resource<GizmosSettings>(context.world);
    toggle_row("Axes", "", settings.draw_axes);
    toggle_row("Hierachy", "", settings.draw_hierarchy);
    toggle_row("Contacts", "", settings.draw_contacts);
    if (settings.draw_contacts) {
        // Shown directly below its switch and only while contacts are drawn. Its visible label
        // doubles as its id, so it does not go through slider_row.
        ImGui::SliderFloat("Contact Scale", &settings.contact_scale, 0.001f, 1.0f, "%.3f", ImGuiSliderFlags_AlwaysClamp);
    }
    toggle_row("InitBound", "", settings.draw_init_bound);
    toggle_row("BVHColliderAabb", "Contact: plane-Yellow, other-Red, none-Green", settings.draw_collider_aabb);
    toggle_row("BoundingVolume", "Only for BVH broadphase", settings.draw_bounding_volume);
    colour("##bounding volume colour", settings.bounding_volume_color);
    toggle_row("BVH", "Level 0 to 5+, Red to Green", settings.draw_bvh);
    toggle_row("BpGrid", "Grid in broadphase", settings.draw_bp_grid);
    toggle_row("Velocity", "Base linear velocity: Purple", settings.draw_velocity);
    camera_frustum_frame(settings);
    collider_frame(settings);
    joint_frame(settings);
    site_frame(settings);
    line_frame(context);
}

}  // namespace zirivirid::ui::gizmos
