// The environment light of a shaded point: the view's environment map
// light, or inside a light probe's cube the probe's maps (light_probes.hpp
// has the rules). Needs view.glsl and the environment bindings of
// pbr_shading.glsl.

// As in light_probes.hpp.
#define MAX_LIGHT_PROBES 4
// Of the cube's side: how deep inside its faces a probe fades into the view's environment.
const float LIGHT_PROBE_BLEND_BAND = 0.1;

struct LightProbe {
    mat4 probe_from_world;        // the unit cube's frame
    mat4 environment_from_world;  // the maps' rotation undone
    vec4 position_intensity;      // xyz: the cube's centre; w: the maps' intensity
    vec4 levels;                  // x: the specular cube's last level
};

layout(set = 0, binding = 4) uniform LightProbes {
    uvec4 count;  // x: probes in use
    LightProbe probes[MAX_LIGHT_PROBES];
} light_probes;
layout(set = 0, binding = 5) uniform samplerCube probe_diffuse[MAX_LIGHT_PROBES];
layout(set = 0, binding = 6) uniform samplerCube probe_specular[MAX_LIGHT_PROBES];

// Sampler arrays take constant indices only.
vec3 probe_irradiance(uint i, vec3 n) {
    if (i == 0u) return textureLod(probe_diffuse[0], n, 0.0).rgb;
    if (i == 1u) return textureLod(probe_diffuse[1], n, 0.0).rgb;
    if (i == 2u) return textureLod(probe_diffuse[2], n, 0.0).rgb;
    return textureLod(probe_diffuse[3], n, 0.0).rgb;
}

vec3 probe_radiance(uint i, vec3 r, float level) {
    if (i == 0u) return textureLod(probe_specular[0], r, level).rgb;
    if (i == 1u) return textureLod(probe_specular[1], r, level).rgb;
    if (i == 2u) return textureLod(probe_specular[2], r, level).rgb;
    return textureLod(probe_specular[3], r, level).rgb;
}

// The irradiance along `n` and the radiance along `r` at `perceptual_roughness`
// reaching `world_position`, times their intensity; each source is sampled
// only where it has a share, and false where none has.
bool environment_light(vec3 world_position, vec3 n, vec3 r, float perceptual_roughness, out vec3 irradiance, out vec3 radiance) {
    uint nearest = MAX_LIGHT_PROBES;
    float nearest_d2 = 0.0;
    float weight = 0.0;
    for (uint i = 0u; i < min(light_probes.count.x, uint(MAX_LIGHT_PROBES)); ++i) {
        vec3 local = (light_probes.probes[i].probe_from_world * vec4(world_position, 1.0)).xyz;
        float inside = 0.5 - max(max(abs(local.x), abs(local.y)), abs(local.z));
        vec3 to_centre = world_position - light_probes.probes[i].position_intensity.xyz;
        float d2 = dot(to_centre, to_centre);
        if (inside < 0.0 || (nearest < MAX_LIGHT_PROBES && d2 >= nearest_d2)) continue;
        nearest = i;
        nearest_d2 = d2;
        weight = min(inside / LIGHT_PROBE_BLEND_BAND, 1.0);
    }
    irradiance = vec3(0.0);
    radiance = vec3(0.0);
    if (weight > 0.0) {
        LightProbe probe = light_probes.probes[nearest];
        mat3 probe_environment = mat3(probe.environment_from_world);
        float share = weight * probe.position_intensity.w;
        irradiance = probe_irradiance(nearest, probe_environment * n) * share;
        radiance = probe_radiance(nearest, probe_environment * r, perceptual_roughness * probe.levels.x) * share;
    }
    if (weight < 1.0 && view.environment.x > 0.0) {
        mat3 environment_from_world = mat3(view.environment_from_world);
        float share = (1.0 - weight) * view.environment.x;
        irradiance += textureLod(environment_diffuse, environment_from_world * n, 0.0).rgb * share;
        radiance += textureLod(environment_specular, environment_from_world * r, perceptual_roughness * view.environment.y).rgb * share;
    }
    return weight > 0.0 || view.environment.x > 0.0;
}
