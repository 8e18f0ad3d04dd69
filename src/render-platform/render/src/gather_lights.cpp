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

bool visible(const app::InheritedVisibility* inherited) { return inherited == nullptr || inherited->visible; }

void put(float* out, const Eigen::Vector3f& v, float w) {
    out[0] = v.x();
    out[1] = v.y();
    out[2] = v.z();
    out[3] = w;
}

}  // namespace

void gather_lights(app::World& world, const Eigen::Vector3f& camera_position, GpuView& view, std::vector<app::Entity>* shadowed) {
    const AmbientLight ambient = world.get_resource<AmbientLight>() ? *world.get_resource<AmbientLight>() : AmbientLight{};
    put(view.ambient, ambient.color * ambient.brightness, 0.0f);

    std::uint32_t directional = 0;
    for (auto [light, transform, inherited] :
         world.query<const DirectionalLight, const app::GlobalTransform, app::Opt<const app::InheritedVisibility>>()) {
        if (!visible(inherited) || directional == MAX_DIRECTIONAL_LIGHTS) continue;
        // The light shines along its -Z, so the surface sees it along +Z.
        Eigen::Vector3f to_light = (transform.matrix3() * Eigen::Vector3f::UnitZ()).normalized();
        // A light without a direction (a NaN rotation) lights nothing, as a zero one.
        if (!to_light.allFinite()) to_light.setZero();
        put(view.directional[directional].direction_to_light, to_light, 0.0f);
        put(view.directional[directional].illuminance, light.color * light.illuminance, 0.0f);
        ++directional;
    }

    struct Candidate {
        float distance2;
        GpuPointLight record;
        app::Entity entity;
        bool shadows;
    };
    static thread_local std::vector<Candidate> candidates;
    candidates.clear();
    constexpr float four_pi = 4.0f * std::numbers::pi_v<float>;
    for (auto [entity, light, transform, inherited] :
         world.query<app::Entity, const PointLight, const app::GlobalTransform, app::Opt<const app::InheritedVisibility>>()) {
        if (!visible(inherited)) continue;
        Candidate c{(transform.translation() - camera_position).squaredNorm(), {}, entity, light.shadows_enabled};
        put(c.record.position_range, transform.translation(), light.range);
        put(c.record.intensity, light.color * (light.intensity / four_pi), light.radius);
        put(c.record.spot_direction, Eigen::Vector3f::Zero(), 0.0f);
        put(c.record.spot_scale_offset, Eigen::Vector3f::Zero(), 0.0f);
        candidates.push_back(c);
    }
    for (auto [entity, light, transform, inherited] :
         world.query<app::Entity, const SpotLight, const app::GlobalTransform, app::Opt<const app::InheritedVisibility>>()) {
        if (!visible(inherited)) continue;
        Candidate c{(transform.translation() - camera_position).squaredNorm(), {}, entity, light.shadows_enabled};
        put(c.record.position_range, transform.translation(), light.range);
        put(c.record.intensity, light.color * (light.intensity / four_pi), light.radius);
        put(c.record.spot_direction, (transform.matrix3() * -Eigen::Vector3f::UnitZ()).normalized(), 1.0f);
        const float cos_outer = std::cos(light.outer_angle);
        const float scale = 1.0f / std::max(std::cos(light.inner_angle) - cos_outer, 1e-4f);
        c.record.spot_scale_offset[0] = scale;
        c.record.spot_scale_offset[1] = -cos_outer * scale;
        candidates.push_back(c);
    }
    const std::size_t kept = std::min(candidates.size(), MAX_POINT_LIGHTS);
    std::partial_sort(candidates.begin(), candidates.begin() + static_cast<std::ptrdiff_t>(kept), candidates.end(),
                      [](const Candidate& a, const Candidate& b) { return a.distance2 < b.distance2; });
    if (shadowed != nullptr) shadowed->clear();
    for (std::size_t i = 0; i < kept; ++i) {
        view.points[i] = candidates[i].record;
        if (!candidates[i].shadows || shadowed == nullptr) continue;
        if (shadowed->size() < MAX_SHADOWED_POINT_LIGHTS) view.points[i].spot_scale_offset[2] = static_cast<float>(shadowed->size() + 1);
        shadowed->push_back(candidates[i].entity);
    }
    view.light_counts[0] = directional;
    view.light_counts[1] = static_cast<std::uint32_t>(kept);
    view.light_counts[2] = 0;
    view.light_counts[3] = 0;
}

}  // namespace render_platform::render
