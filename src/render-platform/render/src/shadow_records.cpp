#include <render_platform/render/shadow_records.hpp>

#include <render_platform/app/query.hpp>
#include <render_platform/app/transform.hpp>

#include <vorrik_log/log.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <variant>

namespace render_platform::render {
namespace {

constexpr std::string_view kLogTarget = "render_platform::render";
// Maps at the device's limit would take gigabytes each.
constexpr std::uint32_t kMaxMapSize = 4096;

bool visible(const app::InheritedVisibility* inherited) { return inherited == nullptr || inherited->visible; }

}  // namespace

void refuse_shadow_direction(app::Entity light, const char* kind, const Eigen::Vector3f& direction, std::unordered_set<std::uint64_t>& refused) {
    if (refused.insert(light.to_bits()).second) {
        vorrik_log::warn(kLogTarget, "{} light {} casts no shadow: its direction ({}, {}, {}) is zero or not finite", kind,
                         app::debug_string(light), direction.x(), direction.y(), direction.z());
    }
}

void gather_shadowed_directional_lights(app::World& world, std::vector<ShadowedDirectionalLight>& out,
                                        std::unordered_set<std::uint64_t>& refused) {
    out.clear();
    static const CascadeShadowConfig default_cascades;
    std::uint32_t slot = 0;
    for (auto [entity, light, transform, inherited, cascades] :
         world.query<app::Entity, const DirectionalLight, const app::GlobalTransform, app::Opt<const app::InheritedVisibility>,
                     app::Opt<const CascadeShadowConfig>>()) {
        if (!visible(inherited) || slot == MAX_DIRECTIONAL_LIGHTS) continue;
        const std::uint32_t index = slot++;
        if (!light.shadows_enabled) continue;
        const Eigen::Vector3f along = transform.matrix3() * -Eigen::Vector3f::UnitZ();
        const float length = along.norm();
        if (!std::isfinite(length) || length < 1e-6f) {
            refuse_shadow_direction(entity, "directional", along, refused);
            continue;
        }
        out.push_back(ShadowedDirectionalLight{index, entity, along / length, light.shadow_depth_bias, light.shadow_normal_bias,
                                               cascades != nullptr ? cascades : &default_cascades});
    }
}

std::size_t write_directional_shadow(const ShadowedDirectionalLight& light, const Eigen::Matrix4f& clip_from_view,
                                     const Eigen::Matrix4f& world_from_view, std::uint32_t map_size, std::uint32_t first_layer,
                                     GpuDirectionalShadow& out, std::span<ShadowCascade> cascades) {
    const std::size_t count = fit_cascades(*light.config, clip_from_view, world_from_view, light.direction, map_size, cascades);
    out.params[0] = static_cast<float>(count);
    out.params[1] = light.depth_bias;
    out.params[2] = light.normal_bias;
    for (std::size_t c = 0; c < count; ++c) {
        std::memcpy(out.cascades[c].clip_from_world, cascades[c].clip_from_world.data(), sizeof(out.cascades[c].clip_from_world));
        const float next = c + 1 < count ? cascades[c + 1].near : cascades[c].far;
        const float params[4] = {cascades[c].far, next, cascades[c].texel_size, static_cast<float>(first_layer + c)};
        std::memcpy(out.cascades[c].params, params, sizeof(params));
    }
    return count;
}

bool casts_shadow(const app::World& world, app::Entity mesh, const StandardMaterial& material, const app::InheritedVisibility* inherited,
                  const app::RenderLayers* layers, const app::RenderLayers& light_layers) {
    if (!visible(inherited) || world.has<NotShadowCaster>(mesh)) return false;
    if (!light_layers.intersects(app::layers_or_default(layers))) return false;
    return !std::holds_alternative<AlphaBlend>(material.alpha_mode) && !std::holds_alternative<AlphaMultiply>(material.alpha_mode);
}

std::uint32_t shadow_map_edge(std::uint32_t size, std::uint32_t device_bound, std::unordered_set<std::uint32_t>& refused) {
    const std::uint32_t bound = std::clamp(device_bound, 1u, kMaxMapSize);
    const std::uint32_t used = std::clamp(size, 1u, bound);
    if (used != size && refused.insert(size).second) {
        vorrik_log::warn(kLogTarget, "shadow map size {} is outside 1 to {}: the maps are {} texels wide", size, bound, used);
    }
    return used;
}

gpu::SamplerDesc shadow_compare_sampler() {
    gpu::SamplerDesc compare;
    compare.compare = true;
    compare.compare_op = VK_COMPARE_OP_GREATER_OR_EQUAL;
    compare.mipmap = gpu::Filter::nearest;
    compare.label = "shadow_compare";
    return compare;
}

}  // namespace render_platform::render
