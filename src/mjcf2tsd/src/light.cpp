/*
 * Converts one parsed MJCF light into a scene descriptor light. The tracking mode is resolved
 * first and may throw, then a brightness is worked out, and that number goes into a directional,
 * point or spot description. Fields missing from the input get fixed defaults here, so the result
 * is completely filled in.
 */
#include "mjcf2tsd/body.hpp"

#include <common_compiler/error.hpp>
#include <tarquen_math/angles.hpp>
#include <vorrik_log/log.hpp>

#include <algorithm>

namespace mjcf2tsd {
namespace {

namespace vis = tsd::visual;
constexpr std::string_view kTarget = "mjcf2tsd::compile::body::light";
using tarquen_math::kPi;

// A missing mode counts as Fixed. The two centre-of-mass modes log a warning and fall through to
// their plain counterparts, so TargetBodyCom also needs a target and throws without one.
vis::TrackMode get_track_mode(const mjcf::Light& light) {
    switch (light.mode.value_or(mjcf::TrackMode::Fixed)) {
        case mjcf::TrackMode::Fixed: break;
        case mjcf::TrackMode::TrackCom:
            vorrik_log::warn(kTarget, "TrackCom not supported yet. falling back to Track");
            [[fallthrough]];
        case mjcf::TrackMode::Track: return {vis::TrackMode::Track{}};
        case mjcf::TrackMode::TargetBodyCom:
            vorrik_log::warn(kTarget, "TargetBodyCom not supported yet. falling back to TargetBody");
            [[fallthrough]];
        case mjcf::TrackMode::TargetBody:
            if (!light.target) throw common_compiler::LoadError::compile("target body is required");
            return {vis::TrackMode::TargetBody{*light.target}};
    }
    return {vis::TrackMode::Fixed{}};
}

/// The scene descriptor keeps cone angles in degrees.
float cone_degrees(float value, const CompileOptions& options) {
    // Dividing by kDegree undoes the degree-to-radian factor: pi/4 radians becomes 45.
    return options.angle == mjcf::Angle::Degree ? value : value / kDegree;
}

}  // namespace

vis::Light compile_light(const mjcf::Light& light, const CompileOptions& options) {
    vis::Light out;
    out.mode = get_track_mode(light);
    // Either spelling is enough, so the flag wins even over a light type of Point.
    const bool directional = light.light_type == mjcf::LightType::Directional || light.directional.value_or(false);
    float brightness = 0.0F;
    // An intensity of exactly zero is treated like a missing one and takes the attenuation
    // fallback.
    if (light.intensity && *light.intensity != 0.0F) {
        brightness = directional ? *light.intensity : *light.intensity * 4.0F * kPi;
    } else {
        // Only the constant term is used, floored to avoid dividing by zero. A term of 2 gives a =
        // 0.5, hence 5000 for a directional light and 500000 otherwise.
        const float a = light.attenuation ? 1.0F / std::max((*light.attenuation)[0], 0.00001F) : 1.0F;
        brightness = a * (directional ? 10000.0F : 1000000.0F);
    }
    if (directional) {
        out.type_.value = vis::DirectionalLightDesc{brightness};
    } else if (light.light_type == mjcf::LightType::Point) {
        out.type_.value = vis::PointLightDesc{brightness, light.bulbradius.value_or(0.02F), light.range.value_or(10.0F),
                                              light.nearz.value_or(0.1F)};
    } else {
        // The fallback angles are already in degrees and must not go through cone_degrees.
        out.type_.value = vis::SpotLightDesc{brightness, light.cutoff ? cone_degrees(*light.cutoff, options) : 45.0F,
                                             light.innerangle ? cone_degrees(*light.innerangle, options) : 35.0F,
                                             light.range.value_or(10.0F), light.nearz.value_or(0.1F)};
    }
    out.name = light.name;
    out.position = position_of(light.pos);
    const auto dir = light.dir.value_or(std::array{0.0F, 0.0F, -1.0F});
    out.direction = Eigen::Vector3f(dir[0], dir[1], dir[2]);
    out.cast_shadows = light.castshadow.value_or(true);
    out.color = light.diffuse.value_or(std::array{0.7F, 0.7F, 0.7F});
    return out;
}

}  // namespace mjcf2tsd
