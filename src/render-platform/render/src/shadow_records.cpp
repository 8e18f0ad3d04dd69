/*
 * Builds the CPU side of the shadow passes: which directional lights cast, the matrices and
 * parameters written into the GPU shadow records, which meshes cast, how large the maps are and
 * how they are sampled. Directional lights are gathered first, and each entry is then passed to
 * the cascade writer; spot and point lights go through one function that fills the record and
 * six-matrix block of their slot. Spot and point maps share a reversed-depth projection with no
 * far plane, which the compare sampler's operator matches. Refusals go into sets the caller owns,
 * so a warning is not repeated while its key stays in the set.
 */
#include <render_platform/render/shadow_records.hpp>

#include <render_platform/app/query.hpp>
#include <render_platform/app/transform.hpp>

#include <vorrik_log/log.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <variant>

namespace render_platform::render {
namespace {

constexpr std::string_view kLogTarget = "render_platform::render";
// Maps at the device's limit would take gigabytes each.
constexpr std::uint32_t kMaxMapSize = 4096;

// A spot light's map covers its cone up to this half-angle.
constexpr float kMaxSpotHalfAngle = 85.0f * std::numbers::pi_v<float> / 180.0f;

// An entity without the component counts as visible; only an explicit false hides it.
bool visible(const app::InheritedVisibility* inherited) { return inherited == nullptr || inherited->visible; }

// A perspective map from `position` with `near` and no far plane, reversed
// depth: rows give x, y (clip), the constant near and the distance along
// the map's axis, each a linear function of the offset from the light.
Eigen::Matrix4f perspective_map(const Eigen::Vector3f& position, const Eigen::Vector3f& x, const Eigen::Vector3f& y,
                                const Eigen::Vector3f& forward, float near) {
    // After the divide by w, depth is near / distance: 1 at the near distance and falling towards
    // 0 with no far limit. With near 0.1, a point 2 along the axis gets 0.1 / 2 = 0.05.
    Eigen::Matrix4f m = Eigen::Matrix4f::Zero();
    m.block<1, 3>(0, 0) = x.transpose();
    m.block<1, 3>(1, 0) = y.transpose();
    m(2, 3) = near;
    m.block<1, 3>(3, 0) = forward.transpose();
    // The translation column makes x, y and w functions of the offset from the light. Row 2 is
    // left out because its last entry already holds the constant near.
    for (int row : {0, 1, 3}) m(row, 3) = -m.block<1, 3>(row, 0).dot(position);
    return m;
}

// The six faces of a point light's cube, in the shader's face order
// (+X, -X, +Y, -Y, +Z, -Z), laid out as a cube map's faces: clip x is sc / ma and clip y -tc / ma.
Eigen::Matrix4f cube_face(const Eigen::Vector3f& position, int face, float near) {
    // Every face spans 90 degrees, since its axes are unit length. For a light at the origin, the
    // point (2, 0, -1) on face 0 has clip x = 1 and w = 2, so it lands at x = 0.5.
    const Eigen::Vector3f X = Eigen::Vector3f::UnitX(), Y = Eigen::Vector3f::UnitY(), Z = Eigen::Vector3f::UnitZ();
    switch (face) {
        case 0: return perspective_map(position, -Z, Y, X, near);
        case 1: return perspective_map(position, Z, Y, -X, near);
        case 2: return perspective_map(position, X, -Z, Y, near);
        case 3: return perspective_map(position, X, Z, -Y, near);
        case 4: return perspective_map(position, X, Y, Z, near);
        default: return perspective_map(position, -X, Y, -Z, near);
    }
}


}  // namespace

// The set keeps only the entity's bits, not the reason. If one set serves both this and the budget
// refusal, the first of the two warnings silences the other for that light.
void refuse_shadow_direction(app::Entity light, const char* kind, const Eigen::Vector3f& direction, std::unordered_set<std::uint64_t>& refused) {
    if (refused.insert(light.to_bits()).second) {
        vorrik_log::warn(kLogTarget, "{} light {} casts no shadow: its direction ({}, {}, {}) is zero or not finite", kind,
                         app::debug_string(light), direction.x(), direction.y(), direction.z());
    }
}

void refuse_shadow_budget(app::Entity light, std::unordered_set<std::uint64_t>& refused) {
    if (refused.insert(light.to_bits()).second) {
        vorrik_log::warn(kLogTarget, "light {} is lit without shadows: {} nearer point and spot lights cast theirs", app::debug_string(light),
                         MAX_SHADOWED_POINT_LIGHTS);
    }
}

void gather_shadowed_directional_lights(app::World& world, std::vector<ShadowedDirectionalLight>& out,
                                        std::unordered_set<std::uint64_t>& refused) {
    out.clear();
    // Static because the gathered entries keep a pointer to it after this function returns. The
    // other entries point at the light's own component, so they must be used before that component
    // moves or goes away.
    static const CascadeShadowConfig default_cascades;
    std::uint32_t slot = 0;
    for (auto [entity, light, transform, inherited, cascades] :
         world.query<app::Entity, const DirectionalLight, const app::GlobalTransform, app::Opt<const app::InheritedVisibility>,
                     app::Opt<const CascadeShadowConfig>>()) {
        // Hidden lights take no slot, and visible lights beyond the maximum are passed over.
        if (!visible(inherited) || slot == MAX_DIRECTIONAL_LIGHTS) continue;
        // The slot is taken before the shadow checks, so the index counts visible lights and not
        // casters. If the first visible light has shadows off and the second has them on, the
        // second is stored with index 1. Taking it later would shift the index of every light that
        // follows one without shadows.
        const std::uint32_t index = slot++;
        if (!light.shadows_enabled) continue;
        // A light shines along its local -Z. The transform may carry scale, so the length is
        // tested here and divided out below; a zero scale or a NaN ends in the refusal.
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

// Fits the cascades into the caller's span and copies them into the GPU record. The return value
// is how many were fitted, and entries of the record past that count are left as they were, so a
// reader must go by params[0].
std::size_t write_directional_shadow(const ShadowedDirectionalLight& light, const Eigen::Matrix4f& clip_from_view,
                                     const Eigen::Matrix4f& world_from_view, std::uint32_t map_size, std::uint32_t first_layer,
                                     GpuDirectionalShadow& out, std::span<ShadowCascade> cascades) {
    const std::size_t count = fit_cascades(*light.config, clip_from_view, world_from_view, light.direction, map_size, cascades);
    out.params[0] = static_cast<float>(count);
    out.params[1] = light.depth_bias;
    out.params[2] = light.normal_bias;
    for (std::size_t c = 0; c < count; ++c) {
        std::memcpy(out.cascades[c].clip_from_world, cascades[c].clip_from_world.data(), sizeof(out.cascades[c].clip_from_world));
        // The start of the next cascade marks where the two overlap. With ranges 0.1 to 10 and 8
        // to 30, the first cascade stores far 10 and next 8; the last has no successor and stores
        // its own far twice, an overlap of zero width.
        const float next = c + 1 < count ? cascades[c + 1].near : cascades[c].far;
        const float params[4] = {cascades[c].far, next, cascades[c].texel_size, static_cast<float>(first_layer + c)};
        std::memcpy(out.cascades[c].params, params, sizeof(params));
    }
    return count;
}

// Returns the maps to render for one spot or point light, and writes the same matrices to the GPU
// record. A count of 0 means nothing to render: the light has no transform, has an unusable
// direction or is neither kind. In those cases the slot's record is not touched.
LocalShadowMaps write_local_shadow(const app::World& world, app::Entity light, const LocalShadowSlot& at, GpuShadows& out,
                                   std::unordered_set<std::uint64_t>& refused) {
    LocalShadowMaps maps;
    const app::GlobalTransform* transform = world.get<app::GlobalTransform>(light);
    if (transform == nullptr) return maps;
    const Eigen::Vector3f position = transform->translation();
    GpuLocalShadow& shadow = out.local[at.slot];
    // Each slot owns six consecutive matrices, so slot 2 starts at 12. A spot light fills only the
    // first of its six.
    float (*faces)[16] = &out.local_clip_from_world[at.slot * 6];
    // An entity with both components is treated as a spot light.
    if (const SpotLight* spot = world.get<SpotLight>(light)) {
        const Eigen::Vector3f along = transform->matrix3() * -Eigen::Vector3f::UnitZ();
        const float length = along.norm();
        if (!std::isfinite(length) || length < 1e-6f) {
            refuse_shadow_direction(light, "spot", along, refused);
            return maps;
        }
        const Eigen::Matrix3f axes = light_from_world(along / length);
        // The tangent grows without bound towards 90 degrees and is zero at 0, and it is a divisor
        // below, so the angle is held between the two limits.
        const float tan_half = std::tan(std::clamp(spot->outer_angle, 1e-3f, kMaxSpotHalfAngle));
        // Dividing the side axes by the tangent puts the cone's edge at clip x = w, the border of
        // the map. The near value is kept above zero because it is the whole numerator of the
        // depth: at 0, every depth would be 0.
        maps.clip_from_world[0] = perspective_map(position, axes.row(0).transpose() / tan_half, axes.row(1).transpose() / tan_half,
                                                  -axes.row(2).transpose(), std::max(spot->shadow_map_near_z, 1e-4f));
        maps.count = 1;
        // The first parameter tells the kinds apart: 1 for a spot light, 2 for a point light.
        const float params[4] = {1.0f, spot->shadow_depth_bias, spot->shadow_normal_bias, static_cast<float>(at.spot_layer)};
        std::memcpy(shadow.params, params, sizeof(params));
        // Width of a texel at distance 1, to be scaled by the distance. A 45 degree half-angle
        // over 1024 texels gives 2 / 1024, about 0.002.
        shadow.texel[0] = 2.0f * tan_half / static_cast<float>(at.spot_edge);
    } else if (const PointLight* point = world.get<PointLight>(light)) {
        for (int face = 0; face < 6; ++face) maps.clip_from_world[face] = cube_face(position, face, std::max(point->shadow_map_near_z, 1e-4f));
        maps.count = 6;
        const float params[4] = {2.0f, point->shadow_depth_bias, point->shadow_normal_bias, static_cast<float>(at.point_first_layer)};
        std::memcpy(shadow.params, params, sizeof(params));
        // A cube face covers 90 degrees, so its half-angle tangent is 1 and drops out.
        shadow.texel[0] = 2.0f / static_cast<float>(at.point_edge);
    }
    for (std::size_t m = 0; m < maps.count; ++m) std::memcpy(faces[m], maps.clip_from_world[m].data(), sizeof(faces[m]));
    return maps;
}

bool casts_shadow(const app::World& world, app::Entity mesh, const StandardMaterial& material, const app::InheritedVisibility* inherited,
                  const app::RenderLayers* layers, const app::RenderLayers& light_layers) {
    // Decides for one mesh and one light. Blended and multiplied materials cast nothing; the other
    // alpha modes do.
    if (!visible(inherited) || world.has<NotShadowCaster>(mesh)) return false;
    if (!light_layers.intersects(app::layers_or_default(layers))) return false;
    return !std::holds_alternative<AlphaBlend>(material.alpha_mode) && !std::holds_alternative<AlphaMultiply>(material.alpha_mode);
}

std::uint32_t shadow_map_edge(std::uint32_t size, std::uint32_t device_bound, std::unordered_set<std::uint32_t>& refused) {
    // The lower limit of 1 keeps the next clamp's range valid even for a device bound of 0. A
    // bound of 16384 becomes 4096, so a requested 8192 is used as 4096 and a requested 0 as 1.
    const std::uint32_t bound = std::clamp(device_bound, 1u, kMaxMapSize);
    const std::uint32_t used = std::clamp(size, 1u, bound);
    // Keyed by the requested size, so several lights asking for the same bad size give one
    // warning.
    if (used != size && refused.insert(size).second) {
        vorrik_log::warn(kLogTarget, "shadow map size {} is outside 1 to {}: the maps are {} texels wide", size, bound, used);
    }
    return used;
}

gpu::SamplerDesc shadow_compare_sampler() {
    gpu::SamplerDesc compare;
    compare.compare = true;
    // Matches reversed depth: the comparison passes when the receiver's depth is at least the
    // stored one, meaning it is as near to the light as the recorded surface, or nearer.
    compare.compare_op = VK_COMPARE_OP_GREATER_OR_EQUAL;
    compare.mipmap = gpu::Filter::nearest;
    compare.label = "shadow_compare";
    return compare;
}

}  // namespace render_platform::render
