// The standard material's shading, shared by every pass that shades with
// it: the forward pass and deferred lighting. Needs view.glsl; variants by
// the same defines as pbr.frag.

#ifdef BASE_COLOR_TEXTURE
layout(set = 2, binding = 0) uniform sampler2D base_color_texture;
#endif
#ifdef NORMAL_MAP
layout(set = 2, binding = 1) uniform sampler2D normal_map_texture;
#endif
#ifdef METALLIC_ROUGHNESS_TEXTURE
layout(set = 2, binding = 2) uniform sampler2D metallic_roughness_texture;
#endif
#ifdef OCCLUSION_TEXTURE
layout(set = 2, binding = 3) uniform sampler2D occlusion_texture;
#endif
#ifdef EMISSIVE_TEXTURE
layout(set = 2, binding = 4) uniform sampler2D emissive_texture;
#endif
#ifdef STANDARD_MATERIAL_EXT_DETAIL_NORMAL_MAP
// The detail normal map: scale.xy its repeats per UV unit, scale.z its strength.
layout(set = 2, binding = 50) uniform Uniform {
    vec4 scale;
} detail;
layout(set = 2, binding = 51) uniform texture2D detail_normal_map_texture;
layout(set = 2, binding = 52) uniform sampler detail_normal_map_sampler;

// Reoriented normal mapping: `d` turned as the base's frame turns +Z to `base`.
vec3 blend_rnm(vec3 base, vec3 d) {
    vec3 t = base + vec3(0.0, 0.0, 1.0);
    vec3 u = d * vec3(-1.0, -1.0, 1.0);
    return t * dot(t, u) / t.z - u;
}
#endif

#ifdef ENVIRONMENT_MAP
// The view's environment map light: irradiance, radiance prefiltered by
// perceptual roughness along the levels, and the split-sum table indexed
// by (n.v, perceptual roughness) at its texel centres.
layout(set = 0, binding = 1) uniform samplerCube environment_diffuse;
layout(set = 0, binding = 2) uniform samplerCube environment_specular;
layout(set = 0, binding = 3) uniform sampler2D split_sum;
#include "light_probes.glsl"
#endif

const float PI = 3.14159265358979;

#include "srgb.glsl"
#include "shadows.glsl"
#include "fog.glsl"

// Linear colour in the target's encoding.
vec3 target_encode(vec3 color) {
#ifdef SRGB_ENCODE
    return srgb_encode(clamp(color, 0.0, 1.0));
#else
    return color;
#endif
}

// GGX distribution, height-correlated Smith visibility, Schlick Fresnel.
vec3 specular(vec3 f0, float a2, float n_dot_v, float n_dot_l, float n_dot_h, float l_dot_h) {
    float d_denom = n_dot_h * n_dot_h * (a2 - 1.0) + 1.0;
    float d = a2 / (PI * d_denom * d_denom);
    float vis = 0.5 / (n_dot_l * sqrt(n_dot_v * n_dot_v * (1.0 - a2) + a2) + n_dot_v * sqrt(n_dot_l * n_dot_l * (1.0 - a2) + a2));
    vec3 f = f0 + (1.0 - f0) * pow(1.0 - l_dot_h, 5.0);
    return d * vis * f;
}

// What the lighting reads of a material at one fragment.
struct Surface {
    vec3 base;
    float alpha;
    float metallic;
    float perceptual_roughness;
    float reflectance;
    vec3 emissive;
    // Of the ambient light, per channel.
    vec3 occlusion;
    vec3 n;
    // Multiplies a dielectric's specular reflectance.
    vec3 specular_tint;
    // The view's lights that leave it dark, as the draw record's `skipped_lights`.
    uvec3 skipped_lights;
};

// A dielectric's reflectance at normal incidence.
vec3 dielectric_f0(Surface s) {
    return vec3(0.16 * s.reflectance * s.reflectance) * s.specular_tint;
}

#ifndef VIEW_ONLY
// The emissive colour, times the emissive texture (sRGB, decoded by the sampler).
vec3 textured_emissive(DrawRecord draw, vec2 uv) {
    vec3 e = draw.emissive.rgb;
#ifdef EMISSIVE_TEXTURE
    e *= texture(emissive_texture, uv, view.material.x).rgb;
#endif
    return e;
}

#ifdef NORMAL_MAP
// The tangent-space normal of the normal map, its green channel flipped when the material asks.
vec3 normal_map_normal(DrawRecord draw, vec2 uv) {
    vec3 m = texture(normal_map_texture, uv, view.material.x).rgb * 2.0 - 1.0;
    m.y *= draw.normal_map_y;
    return m;
}

// The directions of the sampled image's right (column 0) and top (column 1)
// on the surface. The mesh's tangent t runs along its +u, the bitangent b
// along its +v; the material's UV transform (which flips v for a
// bottom-left origin) says how the image lies over those, so a map reads
// the same whichever origin its coordinates have.
mat2x3 image_frame(DrawRecord draw, vec3 t, vec3 b) {
    mat2 a = mat2(draw.uv_row0.x, draw.uv_row1.x, draw.uv_row0.y, draw.uv_row1.y);
    float det = determinant(a);
    if (det == 0.0) return mat2x3(t, -b);
    // The columns of inverse(a) give the mesh's steps along the image's u and v.
    mat2 steps = inverse(a);
    vec3 right = t * steps[0].x + b * steps[0].y;
    vec3 down = t * steps[1].x + b * steps[1].y;
    return mat2x3(normalize(right), -normalize(down));
}
#endif

// The standard material of `draw` at a fragment: its textures sampled at
// `uv` (the interpolated `material_uv`) with the view's mip bias, the
// normal map applied. Discards
// the masked variant's cut fragments.
Surface standard_surface(DrawRecord draw, vec3 world_normal, vec2 uv, vec4 world_tangent) {
    Surface s;
    vec4 base = draw.base_color;
#ifdef BASE_COLOR_TEXTURE
    base *= texture(base_color_texture, uv, view.material.x);
#endif
    // Only the masked variant may discard: a shader that can discard keeps
    // the rasteriser from testing depth before shading.
#ifdef ALPHA_MASK
    if (base.a < draw.params.w) discard;
    base.a = 1.0;
#elif !defined(ALPHA_BLEND)
    base.a = 1.0;
#endif
    s.base = base.rgb;
    s.alpha = base.a;
    s.metallic = draw.params.x;
    s.perceptual_roughness = draw.params.y;
#ifdef METALLIC_ROUGHNESS_TEXTURE
    vec4 mr = texture(metallic_roughness_texture, uv, view.material.x);
    s.perceptual_roughness *= mr.g;
    s.metallic *= mr.b;
#endif
    s.reflectance = draw.params.z;
    s.emissive = textured_emissive(draw, uv);
    s.occlusion = vec3(1.0);
#ifdef OCCLUSION_TEXTURE
    s.occlusion = vec3(texture(occlusion_texture, uv, view.material.x).r);
#endif
    vec3 n = normalize(world_normal);
#ifdef DOUBLE_SIDED
    if (!gl_FrontFacing) n = -n;
#endif
#ifdef NORMAL_MAP
    vec3 t = normalize(world_tangent.xyz - n * dot(n, world_tangent.xyz));
    vec3 b = cross(n, t) * world_tangent.w;
    mat2x3 image = image_frame(draw, t, b);
    vec3 m = normal_map_normal(draw, uv);
#ifdef STANDARD_MATERIAL_EXT_DETAIL_NORMAL_MAP
    vec3 d = texture(sampler2D(detail_normal_map_texture, detail_normal_map_sampler), uv * detail.scale.xy, view.material.x).rgb * 2.0 - 1.0;
    d.xy *= detail.scale.z;
    m = blend_rnm(m, d);
#endif
    n = normalize(image[0] * m.x + image[1] * m.y + n * m.z);
#endif
    s.n = n;
    s.specular_tint = draw.specular_tint.rgb;
    s.skipped_lights = draw.skipped_lights.xyz;
    return s;
}

#endif

// The light leaving a lit surface at `world_position` towards `v` (towards
// the viewer), exposed, linear.
vec3 light_surface(Surface s, vec3 world_position, vec3 v) {
    float perceptual_roughness = clamp(s.perceptual_roughness, 0.089, 1.0);
    float a = perceptual_roughness * perceptual_roughness;
    float a2 = a * a;
    vec3 n = s.n;

    float n_dot_v = max(dot(n, v), 1e-4);
    vec3 f0 = mix(dielectric_f0(s), s.base, s.metallic);
    vec3 diffuse_color = s.base * (1.0 - s.metallic);

    vec3 color = vec3(0.0);
    for (uint i = 0u; i < view.light_counts.x; ++i) {
        if ((s.skipped_lights.x & (1u << i)) != 0u) continue;
        vec3 l = view.directional[i].direction_to_light.xyz;
        float n_dot_l = clamp(dot(n, l), 0.0, 1.0);
        if (n_dot_l <= 0.0) continue;
        vec3 h = normalize(l + v);
        vec3 brdf = diffuse_color / PI + specular(f0, a2, n_dot_v, n_dot_l, clamp(dot(n, h), 0.0, 1.0), clamp(dot(l, h), 0.0, 1.0));
        color += brdf * view.directional[i].illuminance.rgb * n_dot_l * directional_shadow(i, world_position, n, l);
    }
    for (uint i = 0u; i < view.light_counts.y; ++i) {
        if (((i < 32u ? s.skipped_lights.y : s.skipped_lights.z) & (1u << (i & 31u))) != 0u) continue;
        PointLight light = view.points[i];
        vec3 to_light = light.position_range.xyz - world_position;
        float d2 = dot(to_light, to_light);
        vec3 l = to_light * inversesqrt(max(d2, 1e-8));
        float n_dot_l = clamp(dot(n, l), 0.0, 1.0);
        if (n_dot_l <= 0.0) continue;
        float range = light.position_range.w;
        float window = clamp(1.0 - (d2 * d2) / (range * range * range * range), 0.0, 1.0);
        float attenuation = window * window / max(d2, 1e-4);
        if (light.spot_direction.w > 0.0) {
            float s = clamp(dot(light.spot_direction.xyz, -l) * light.spot_scale_offset.x + light.spot_scale_offset.y, 0.0, 1.0);
            attenuation *= s * s;
        }
        vec3 h = normalize(l + v);
        vec3 brdf = diffuse_color / PI + specular(f0, a2, n_dot_v, n_dot_l, clamp(dot(n, h), 0.0, 1.0), clamp(dot(l, h), 0.0, 1.0));
        color += brdf * light.intensity.rgb * attenuation * n_dot_l * point_light_shadow(light, world_position, n);
    }
    color += view.ambient.rgb * diffuse_color * s.occlusion;
#ifdef ENVIRONMENT_MAP
    vec3 irradiance, radiance;
    if (environment_light(world_position, n, reflect(-v, n), perceptual_roughness, irradiance, radiance)) {
        // Split sum: the specular share of a uniform environment is f0 *
        // scale + bias; the diffuse gets what the specular leaves.
        vec2 table_size = vec2(textureSize(split_sum, 0));
        vec2 at = (vec2(n_dot_v, perceptual_roughness) * (table_size - 1.0) + 0.5) / table_size;
        vec2 scale_bias = textureLod(split_sum, at, 0.0).rg;
        vec3 specular_share = f0 * scale_bias.x + scale_bias.y;
        color += (diffuse_color * (1.0 - specular_share) * irradiance + specular_share * radiance) * s.occlusion;
    }
#endif
    return (color + s.emissive) * view.camera_position_exposure.w;
}

#ifndef VIEW_ONLY
// The linear colour a surface sends towards `v`: its own light (its base
// colour when unlit), then the view's fog.
vec3 surface_color(Surface s, vec3 world_position, vec3 v) {
#ifdef UNLIT
    vec3 color = s.base;
#else
    vec3 color = light_surface(s, world_position, v);
#endif
#ifdef DISTANCE_FOG
    color = view_fog(color, world_position);
#endif
    return color;
}

// The colour of a fragment of `draw` seen from direction `v` (towards the
// viewer), in the target's encoding; alpha as the material leaves it.
vec4 shade_standard(DrawRecord draw, vec3 world_position, vec3 world_normal, vec2 uv, vec4 world_tangent, vec3 v) {
    Surface s = standard_surface(draw, world_normal, uv, world_tangent);
    return vec4(target_encode(surface_color(s, world_position, v)), s.alpha);
}
#endif
