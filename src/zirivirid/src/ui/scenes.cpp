/*
 * Draws the lighting and render-quality controls and writes what the user changes back into the
 * world. Lighting takes one of two routes, depending on whether an enabled simple environment
 * config is present. Render settings are edited on a copy of the visual config, which is stored
 * after its controls have run. The new values are then pushed only to the cameras, visibility
 * ranges and effect components whose group of controls reported a change.
 */
#include <zirivirid/ui/effect_lists.hpp>
#include <zirivirid/ui/scenes.hpp>
#include <zirivirid/visual/mesh_markers.hpp>
#include <zirivirid/visual/visual.hpp>

#include <render_platform/app/query.hpp>
#include <render_platform/render/camera_settings.hpp>
#include <render_platform/render/color.hpp>
#include <render_platform/render/light.hpp>
#include <render_toolkit/render_layers_utils.hpp>
#include <render_toolkit/simple_env/simple_env.hpp>
#include <render_toolkit/visual/visual_config.hpp>
#include <tarquen_editor/add_panel.hpp>

#include <fmt/format.h>

#include <imgui.h>

#include <algorithm>
#include <iterator>
#include <array>
#include <cstdint>
#include <string>
#include <variant>

namespace zirivirid::ui::scenes {
namespace {

namespace rp = render_platform::app;
namespace rr = render_platform::render;
using render_toolkit::visual::MarginRange;
using render_toolkit::visual::VisualConfig;
using Quality = render_toolkit::ssao::ScreenSpaceAmbientOcclusionQualityLevel;

constexpr float kLightMax = 10000.0f;
// Sets both how many group buttons are drawn and how many low bits of the mask survive a click.
constexpr std::uint32_t kShownGroups = 4;
// Handed over with the mask when the camera layers are updated; it is larger than the number of
// buttons.
constexpr std::size_t kGroupCount = 8;

bool slider(const char* id, float& value, float min, float max) { return ImGui::SliderFloat(id, &value, min, max); }

bool slider(const char* id, std::uint32_t& value, std::uint32_t min, std::uint32_t max) {
    // ImGui takes the value and both bounds as untyped pointers, so the type tag has to match
    // their 32-bit unsigned type.
    return ImGui::SliderScalar(id, ImGuiDataType_U32, &value, &min, &max, "%u");
}

/// A slider without text of its own, told apart by `id`.
bool unlabelled_slider(const char* id, float& value, float min, float max) {
    // The "##value" label shows no text and is the same for each slider, so the pushed id is what
    // keeps two of them from sharing ImGui state.
    ImGui::PushID(id);
    const bool changed = slider("##value", value, min, max);
    ImGui::PopID();
    return changed;
}

/// A label on its own line, then the slider on the next.
template <class T>
bool labelled_slider(const char* label, T& value, T min, T max) {
    ImGui::TextUnformatted(label);
    // The label doubles as the id, so sliders drawn in the same id scope need different labels.
    ImGui::PushID(label);
    const bool changed = slider("##value", value, min, max);
    ImGui::PopID();
    return changed;
}

/// The head light's slider when exactly one directional light follows the camera.
void head_light(rp::World& world) {
    std::optional<rp::Mut<rr::DirectionalLight>> only;
    std::size_t count = 0;
    for (rp::Mut<rr::DirectionalLight> light : world.query<rr::DirectionalLight, rp::With<visual::CameraHeadLight>>()) {
        // Only the first light is kept, but the loop runs on to count the rest. With none, or with
        // two or more, no slider is drawn, as one value could not stand for several lights.
        if (count++ == 0) only = light;
    }
    if (count != 1) return;
    float illuminance = only->read().illuminance;
    // The slider works on a local copy, and the light is written only when it moved.
    if (labelled_slider("Head Light", illuminance, 0.0f, kLightMax)) only->write().illuminance = illuminance;
}

/// The first environment-map light's slider, under `label` when given; a
/// move sets every such light and returns the intensity.
std::optional<float> env_map_intensity(rp::World& world, const char* label) {
    float intensity = 0.0f;
    bool found = false;
    // The first light found stands for all of them on screen, so the loop stops there. Lights that
    // differ keep their own values until the slider moves and levels them.
    for (const rr::EnvironmentMapLight& light : world.query<const rr::EnvironmentMapLight>()) {
        intensity = light.intensity;
        found = true;
        break;
    }
    // The caller gets the same empty result for "no such light" and "slider not moved"; in both
    // cases there is nothing to store.
    if (!found) return std::nullopt;
    const bool moved = label == nullptr ? unlabelled_slider("env map", intensity, 0.0f, kLightMax)
                                        : labelled_slider(label, intensity, 0.0f, kLightMax);
    if (!moved) return std::nullopt;
    for (rp::Mut<rr::EnvironmentMapLight> light : world.query<rr::EnvironmentMapLight>()) light->intensity = intensity;
    return intensity;
}

void simple_env_lighting(rp::World& world, rp::Mut<render_toolkit::simple_env::SimpleEnvConfig> env) {
    const Eigen::Vector4f& linear = env.read().color;
    // The config holds linear colour while the picker edits sRGB, so each channel is encoded for
    // display and decoded again on an edit. The alpha is not offered to the user and becomes 1
    // with any edit.
    std::array<float, 3> srgb{rr::srgb_encode(linear.x()), rr::srgb_encode(linear.y()), rr::srgb_encode(linear.z())};
    ImGui::TextUnformatted("Ambient");
    ImGui::SameLine();
    if (ImGui::ColorEdit3("##ambient", srgb.data(), ImGuiColorEditFlags_NoInputs | ImGuiColorEditFlags_Uint8)) {
        env->color = Eigen::Vector4f(rr::srgb_decode(srgb[0]), rr::srgb_decode(srgb[1]), rr::srgb_decode(srgb[2]), 1.0f);
        // The marker resource is optional: without it the config still takes the new colour, but
        // no modification is marked.
        if (const auto* modified = world.get_resource<render_toolkit::simple_env::SimpleEnvModified>()) modified->mark_modified();
    }
    // The helper has already set the lights themselves; this brings the config into line with
    // them, so both hold the same intensity.
    if (const std::optional<float> intensity = env_map_intensity(world, nullptr)) {
        env->intensity = *intensity;
        if (const auto* modified = world.get_resource<render_toolkit::simple_env::SimpleEnvModified>()) modified->mark_modified();
    }
    head_light(world);
}

void ambient_lighting(rp::World& world) {
    // Without an ambient light resource its two controls are left out, while the head light and
    // environment map sliders are still offered. The colour goes to the picker as stored, with no
    // conversion as in the simple environment route.
    if (rp::Mut<rr::AmbientLight> ambient = world.get_resource_mut<rr::AmbientLight>()) {
        Eigen::Vector3f color = ambient.read().color;
        float brightness = ambient.read().brightness;
        ImGui::TextUnformatted("Ambient");
        ImGui::SameLine();
        const bool recoloured = ImGui::ColorEdit3("##ambient", color.data(), ImGuiColorEditFlags_NoInputs);
        const bool brightened = unlabelled_slider("ambient brightness", brightness, 0.0f, kLightMax);
        if (recoloured) ambient->color = color;
        if (brightened) ambient->brightness = brightness;
    }
    head_light(world);
    // The returned intensity is dropped, because on this route no config has to follow the lights.
    env_map_intensity(world, "Env Map Intensity");
}

void lighting(rp::World& world) {
    rp::Mut<render_toolkit::simple_env::SimpleEnvConfig> env = world.get_resource_mut<render_toolkit::simple_env::SimpleEnvConfig>();
    // A config that exists but is disabled is treated like a missing one.
    if (env && env.read().enabled) {
        simple_env_lighting(world, env);
    } else {
        ambient_lighting(world);
    }
}

/// True when a distance slider moved.
bool view_distances(VisualConfig& config) {
    bool moved = false;
    // The start slider appears only when the config already has a start margin; it cannot create
    // one.
    if (config.start_margin) {
        float start = config.start_margin->end;
        if (labelled_slider("Start View", start, 0.01f, 5.0f)) {
            // The slider sets the far edge of the margin, and the near edge follows one unit
            // before it but not below zero: 3.0 gives 2.0 to 3.0, and 0.5 gives 0.0 to 0.5.
            config.start_margin = MarginRange{std::max(start - 1.0f, 0.0f), start};
            moved = true;
        }
    }
    float end = config.end_margin.end;
    if (labelled_slider("End View", end, 5.0f, 200.0f)) {
        // Built the same way as the start margin, so 50 gives 49 to 50.
        config.end_margin = MarginRange{std::max(end - 1.0f, 0.0f), end};
        moved = true;
    }
    return moved;
}

/// True when a group button was clicked; the mask then keeps only groups 0 to 3.
bool geometry_groups(VisualConfig& config) {
    ImGui::TextUnformatted("Geometry Groups");
    // Clicks flip bits in a local copy. With the mask 0b10011, a click on group 1 gives 0b10001,
    // and the cut to four bits then stores 0b0001. Without a click the stored mask keeps its
    // higher bits.
    std::uint32_t mask = config.group_visibility_mask;
    bool clicked = false;
    // Half of the free width after one gap is taken off, so two buttons fill a line.
    const float width = (ImGui::GetContentRegionAvail().x - ImGui::GetStyle().ItemSpacing.x) / 2.0f;
    for (std::uint32_t group = 0; group < kShownGroups; ++group) {
        // Odd groups stay on the line of the one before, which gives the rows 0 1 and 2 3.
        if (group % 2 == 1) ImGui::SameLine();
        const std::string label = fmt::format("Group {}", group);
        const std::uint32_t bit = 1u << group;
        if (ImGui::Selectable(label.c_str(), (mask & bit) != 0, 0, ImVec2(width, 0.0f))) {
            mask ^= bit;
            clicked = true;
        }
    }
    if (clicked) config.group_visibility_mask = mask & ((1u << kShownGroups) - 1u);
    return clicked;
}

// The visitor needs an overload for each alternative of the quality variant, so a new level does
// not compile until it has a text here. Doubled braces print as single ones: 3 slices and 2
// samples give "Custom { slice_count: 3, samples_per_slice_side: 2 }".
std::string quality_text(const Quality& quality) {
    struct Text {
        std::string operator()(Quality::Low) const { return "Low"; }
        std::string operator()(Quality::Medium) const { return "Medium"; }
        std::string operator()(Quality::High) const { return "High"; }
        std::string operator()(Quality::Ultra) const { return "Ultra"; }
        std::string operator()(const Quality::Custom& custom) const {
            return fmt::format("Custom {{ slice_count: {}, samples_per_slice_side: {} }}", custom.slice_count,
                               custom.samples_per_slice_side);
        }
    };
    return std::visit(Text{}, quality.value);
}

/// True when the thickness or the quality changed.
bool ssao_controls(VisualConfig& config) {
    // When the effect is off only a status line is drawn, and reporting no change keeps the caller
    // from touching the effect components.
    if (!config.ssao_enabled) {
        ImGui::TextUnformatted("SSAO: Off");
        return false;
    }
    bool changed = labelled_slider("SSAO Thickness", config.ssao.constant_object_thickness, 0.001f, 10.0f);
    ImGui::TextUnformatted("SSAO Quality");
    if (ImGui::BeginCombo("##ssao quality", quality_text(config.ssao.quality_level).c_str())) {
        // The flag may already be true from the thickness slider, so the list must only raise it
        // and never reset it.
        effect_lists::ssao_quality_list(config.ssao.quality_level, changed);
        ImGui::EndCombo();
    }
    return changed;
}

// Names the four scales of the list; another value shows as "None" in the box, while the heading
// above it still prints the number.
const char* resolution_text(std::uint32_t scale) {
    switch (scale) {
        case 1: return "1:1";
        case 2: return "1:2";
        case 4: return "1:4";
        case 8: return "1:8";
        default: return "None";
    }
}

/// True when an SSGI or SSR setting changed.
bool ssgi_controls(VisualConfig& config) {
    if (!config.ssgi_enabled) {
        ImGui::TextUnformatted("SSGI: Off");
        return false;
    }
    auto& ssgi = config.ssgi;
    bool changed = false;
    // Formatted on the stack: the panel allocates nothing per frame.
    fmt::memory_buffer resolution;
    fmt::format_to(std::back_inserter(resolution), "SSGI Resolution 1:{}", ssgi.resolution_scale);
    ImGui::TextUnformatted(resolution.begin(), resolution.end());
    if (ImGui::BeginCombo("##ssgi resolution", resolution_text(ssgi.resolution_scale))) {
        effect_lists::ssgi_resolution_list(ssgi.resolution_scale, changed);
        ImGui::EndCombo();
    }
    // The result is gathered with |= because a short-circuiting || would skip drawing the later
    // sliders once one had moved. The bounds carry the suffix of the field's type, since value,
    // minimum and maximum must deduce to one type.
    changed |= labelled_slider("SSGI Rays", ssgi.num_ray, 1u, 16u);
    changed |= labelled_slider("SSGI Steps", ssgi.num_step, 1u, 64u);
    changed |= labelled_slider("SSGI Thickness", ssgi.thickness, 0.0f, 10.0f);
    changed |= labelled_slider("SSGI Intensity", ssgi.intensity, 0.0f, 16.0f);
    changed |= labelled_slider("SSGI Denoise Offset", ssgi.gi_denoise_offset, 0u, 3u);
    changed |= labelled_slider("SSR Steps", ssgi.r_num_step, 32u, 512u);
    changed |= labelled_slider("SSR Denoise Offset", ssgi.r_denoise_offset, 0u, 3u);
    return changed;
}

void render_settings(rp::World& world) {
    rp::Mut<VisualConfig> stored = world.get_resource_mut<VisualConfig>();
    if (!stored) return;
    // The controls edit this copy, so the stored config is compared and replaced once, after they
    // have all run. The copy then also feeds the components below, which therefore get the same
    // values as the resource.
    VisualConfig config = stored.read();
    const bool distances = view_distances(config);
    ImGui::TextUnformatted(config.oit_enabled ? "OIT: On" : "OIT: Off");
    const bool groups = geometry_groups(config);
    const bool ssao = ssao_controls(config);
    const bool ssgi = ssgi_controls(config);
    stored.set_if_neq(config);

    if (groups) render_toolkit::render_layers_utils::update_cameras_render_layers(world, config.group_visibility_mask, kGroupCount);
    if (distances) {
        // When the config has no start margin, one with both edges at 0.01 takes its place,
        // because the range needs a start. The same range goes to each entity that has one,
        // whatever it held before.
        const visual::VisibilityRange range{config.start_margin.value_or(MarginRange{0.01f, 0.01f}), config.end_margin, false};
        for (rp::Mut<visual::VisibilityRange> each : world.query<visual::VisibilityRange>()) each.set_if_neq(range);
    }
    if (ssao) {
        // Copies just the two values this panel can edit and leaves the other fields of the
        // component alone.
        for (rp::Mut<render_toolkit::ssao::ScreenSpaceAmbientOcclusion> each :
             world.query<render_toolkit::ssao::ScreenSpaceAmbientOcclusion>()) {
            each->quality_level = config.ssao.quality_level;
            each->constant_object_thickness = config.ssao.constant_object_thickness;
        }
    }
    if (ssgi) {
        for (rp::Mut<render_toolkit::ssgi::ScreenSpaceGlobalIllumination> each :
             world.query<render_toolkit::ssgi::ScreenSpaceGlobalIllumination>()) {
            // The render target and viewport sizes are the renderer's.
            const Eigen::Vector4f target = each.read().target;
            const Eigen::Vector4f viewport = each.read().viewport;
            *each = config.ssgi;
            // Assigning the whole config has overwritten both fields, so the values saved
            // beforehand are put back.
            each->target = target;
            each->viewport = viewport;
        }
    }
}

}  // namespace

void Scenes::on_register(rp::App& app) const { tarquen_editor::add_panel::register_add_panel<Scenes>(app, kTitle, false); }

void Scenes::draw(tarquen_editor::view::ViewContext& context) const {
    // The order of the calls is the order of the sections on screen.
    lighting(context.world);
    render_settings(context.world);
    keyframe_row(context.world);
}

}  // namespace zirivirid::ui::scenes
