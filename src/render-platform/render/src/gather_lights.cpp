/*
 * Turns the light components of the world into the records a view's shaders read. collect_lights
 * gathers the visible lights once, independent of camera; select_lights then filters them by layer
 * and keeps the nearest point and spot lights for one view. gather_lights does both for a single
 * view. Point and spot lights share one array, and the layer pointers stay matched to their lights
 * by index.
 */
#include <render_platform/render/pbr_records.hpp>

#include <render_platform/app/query.hpp>
#include <render_platform/app/transform.hpp>
#include <render_platform/app/visibility.hpp>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace render_platform::render {
namespace {

// A light without the component counts as visible.
bool visible(const app::InheritedVisibility* inherited) { return inherited == nullptr || inherited->visible; }

void put(float* out, const Eigen::Vector3f& v, float w) {
    out[0] = v.x();
    out[1] = v.y();
    out[2] = v.z();
    out[3] = w;
}

}  // namespace

void collect_lights(app::World& world, FrameLights& out) {
    const AmbientLight ambient = world.get_resource<AmbientLight>() ? *world.get_resource<AmbientLight>() : AmbientLight{};
    put(out.ambient, ambient.color * ambient.brightness, 0.0f);

    out.directional.clear();
    out.directional_layers.clear();
    for (auto [light, transform, inherited, layers] : world.query<const DirectionalLight, const app::GlobalTransform,
                                                                  app::Opt<const app::InheritedVisibility>, app::Opt<const app::RenderLayers>>()) {
        // Directional lights past the limit are dropped in query order, since they have no
        // distance to rank by. Point and spot lights are not capped here; select_lights does that
        // per view.
        if (!visible(inherited) || out.directional.size() == MAX_DIRECTIONAL_LIGHTS) continue;
        // The light shines along its -Z, so the surface sees it along +Z.
        Eigen::Vector3f to_light = (transform.matrix3() * Eigen::Vector3f::UnitZ()).normalized();
        // A light without a direction (a NaN rotation) lights nothing, as a zero one.
        if (!to_light.allFinite()) to_light.setZero();
        GpuDirectionalLight& record = out.directional.emplace_back();
        put(record.direction_to_light, to_light, 0.0f);
        put(record.illuminance, light.color * light.illuminance, 0.0f);
        // Pushed once per record, null included, so that directional_layers[i] belongs to
        // directional[i]. Lights skipped above add to neither list.
        out.directional_layers.push_back(layers);
    }

    out.points.clear();
    constexpr float four_pi = 4.0f * std::numbers::pi_v<float>;
    for (auto [entity, light, transform, inherited, layers] :
         world.query<app::Entity, const PointLight, const app::GlobalTransform, app::Opt<const app::InheritedVisibility>,
                     app::Opt<const app::RenderLayers>>()) {
        if (!visible(inherited)) continue;
        FrameLights::Light& c = out.points.emplace_back(FrameLights::Light{entity, layers, light.shadows_enabled, {}});
        put(c.record.position_range, transform.translation(), light.range);
        // Spreads the intensity over the 4π of a full sphere: 800 becomes 800 / 12.57, about 63.7.
        // Spot lights below use the same divisor, so narrowing a cone doesn't brighten it.
        put(c.record.intensity, light.color * (light.intensity / four_pi), light.radius);
        // The fourth component is 0 for a point light and 1 for a spot light, which tells them
        // apart in the shared array.
        put(c.record.spot_direction, Eigen::Vector3f::Zero(), 0.0f);
        put(c.record.spot_scale_offset, Eigen::Vector3f::Zero(), 0.0f);
    }
    for (auto [entity, light, transform, inherited, layers] :
         world.query<app::Entity, const SpotLight, const app::GlobalTransform, app::Opt<const app::InheritedVisibility>,
                     app::Opt<const app::RenderLayers>>()) {
        if (!visible(inherited)) continue;
        FrameLights::Light& c = out.points.emplace_back(FrameLights::Light{entity, layers, light.shadows_enabled, {}});
        put(c.record.position_range, transform.translation(), light.range);
        put(c.record.intensity, light.color * (light.intensity / four_pi), light.radius);
        put(c.record.spot_direction, (transform.matrix3() * -Eigen::Vector3f::UnitZ()).normalized(), 1.0f);
        const float cos_outer = std::cos(light.outer_angle);
        // Scale and offset map the cosine of the angle off the axis to 0 at the outer cone and 1
        // at the inner. For 30° and 60° the cosines are 0.866 and 0.5, so the scale is 2.73 and
        // the offset -1.37: 0.866 × 2.73 - 1.37 is 1, and 0.5 gives 0. The floor of 1e-4 keeps the
        // scale finite when both angles are equal.
        const float scale = 1.0f / std::max(std::cos(light.inner_angle) - cos_outer, 1e-4f);
        c.record.spot_scale_offset[0] = scale;
        c.record.spot_scale_offset[1] = -cos_outer * scale;
        // Stays 0 unless select_lights writes a shadow number here.
        c.record.spot_scale_offset[2] = 0.0f;
        c.record.spot_scale_offset[3] = 0.0f;
    }
}

// Null view layers switch the filter off, while null light layers mean the default layers.
bool lights_view(const app::RenderLayers* light_layers, const app::RenderLayers* view_layers) noexcept {
    return view_layers == nullptr || app::layers_or_default(light_layers).intersects(*view_layers);
}

void select_lights(const FrameLights& lights, const Eigen::Vector3f& camera_position, const app::RenderLayers* view_layers,
                   GpuView& view, std::vector<app::Entity>* shadowed, ViewLightLayers* layers) {
    std::copy_n(lights.ambient, 4, view.ambient);
    const std::size_t directional = lights.directional.size();
    for (std::size_t i = 0; i < directional; ++i) {
        view.directional[i] = lights.directional[i];
        // A light on other layers is blanked, not removed, so that the indices still match
        // directional_layers. With zero illuminance it adds nothing.
        if (!lights_view(lights.directional_layers[i], view_layers)) view.directional[i] = GpuDirectionalLight{};
    }

    struct Candidate {
        float distance2;
        std::uint32_t index;
    };
    // Kept per thread so that its storage is reused from call to call; it must be cleared first.
    static thread_local std::vector<Candidate> candidates;
    candidates.clear();
    for (std::size_t i = 0; i < lights.points.size(); ++i) {
        const FrameLights::Light& light = lights.points[i];
        if (!lights_view(light.layers, view_layers)) continue;
        const Eigen::Vector3f position(light.record.position_range[0], light.record.position_range[1], light.record.position_range[2]);
        candidates.push_back({(position - camera_position).squaredNorm(), static_cast<std::uint32_t>(i)});
    }
    const std::size_t kept = std::min(candidates.size(), MAX_POINT_LIGHTS);
    // Just the `kept` nearest lights are put in order, and the rest stay unsorted. Squared
    // distances rank the same as true ones and spare the square root.
    std::partial_sort(candidates.begin(), candidates.begin() + static_cast<std::ptrdiff_t>(kept), candidates.end(),
                      [](const Candidate& a, const Candidate& b) { return a.distance2 < b.distance2; });
    if (shadowed != nullptr) shadowed->clear();
    for (std::size_t i = 0; i < kept; ++i) {
        const FrameLights::Light& light = lights.points[candidates[i].index];
        view.points[i] = light.record;
        if (!light.shadows || shadowed == nullptr) continue;
        // Shadow numbers start at 1, as 0 means no shadow; the light at shadowed[0] gets 1. Lights
        // past the limit are still listed in `shadowed`, nearest first, but their record keeps 0.
        if (shadowed->size() < MAX_SHADOWED_POINT_LIGHTS) view.points[i].spot_scale_offset[2] = static_cast<float>(shadowed->size() + 1);
        shadowed->push_back(light.entity);
    }
    view.light_counts[0] = static_cast<std::uint32_t>(directional);
    view.light_counts[1] = static_cast<std::uint32_t>(kept);
    view.light_counts[2] = 0;
    view.light_counts[3] = 0;
    if (layers == nullptr) return;
    layers->directional_count = static_cast<std::uint32_t>(directional);
    layers->point_count = static_cast<std::uint32_t>(kept);
    // Starts true and turns false at the first selected light that isn't on layer 0. With no
    // lights it stays true.
    layers->all_on_layer_zero = true;
    for (std::size_t i = 0; i < directional; ++i) {
        layers->directional[i] = lights.directional_layers[i];
        layers->all_on_layer_zero = layers->all_on_layer_zero && app::layers_or_default(layers->directional[i]).contains(0);
    }
    for (std::size_t i = 0; i < kept; ++i) {
        layers->points[i] = lights.points[candidates[i].index].layers;
        layers->all_on_layer_zero = layers->all_on_layer_zero && app::layers_or_default(layers->points[i]).contains(0);
    }
}

void gather_lights(app::World& world, const Eigen::Vector3f& camera_position, GpuView& view, std::vector<app::Entity>* shadowed,
                   ViewLightLayers* layers) {
    // Collected anew on each call. For several views of one frame, calling collect_lights once and
    // select_lights per view saves repeating the queries.
    static thread_local FrameLights lights;
    collect_lights(world, lights);
    // Passes null view layers, so no light is filtered out by layer here. The caller gets the
    // layers of the chosen lights through `layers` instead.
    select_lights(lights, camera_position, nullptr, view, shadowed, layers);
}

}  // namespace render_platform::render
