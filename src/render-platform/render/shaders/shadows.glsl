// The shadow lookup of the lit passes: how much of a light reaches a
// surface point, 1 where none of the light's casters lies between.
// Passes whose set 0 holds the shadow maps define SHADOW_MAPS; elsewhere
// every light reaches everything. Needs view.glsl.

#ifdef SHADOW_MAPS
struct ShadowCascade {
    mat4 clip_from_world;  // light clip space, depth 1 nearest to the light
    vec4 params;           // x: far view distance, y: where the next cascade starts, z: texel edge in metres, w: map layer
};

struct DirectionalShadow {
    ShadowCascade cascades[4];
    vec4 params;  // x: cascade count (0: no shadow), y: depth bias, z: normal bias
};

struct LocalShadow {
    vec4 params;  // x: 1 spot, 2 point; y: depth bias; z: normal bias; w: first map layer
    vec4 texel;   // x: texel edge per metre of distance from the light
};

layout(set = 0, binding = 20) uniform ShadowUniform {
    DirectionalShadow directional[4];
    // x: filter (0 hardware 2 x 2, 1 gaussian, 2 temporal), y: the temporal
    // kernel's turn in radians, z: one texel of the directional and spot
    // maps in uv units, w: one texel of the point maps
    vec4 settings;
    LocalShadow local[8];
    // Per shadowed point or spot light, six faces (a spot light uses the first).
    mat4 local_clip_from_world[48];
} shadows;

layout(set = 0, binding = 21) uniform sampler2DArrayShadow directional_shadow_maps;
layout(set = 0, binding = 22) uniform sampler2DArrayShadow spot_shadow_maps;
layout(set = 0, binding = 23) uniform sampler2DArrayShadow point_shadow_maps;

// The filtered share of light at `uv` of layer `layer` of `maps` for a
// receiver at map depth `depth`; each tap is the hardware's 2 x 2 comparison.
float shadow_filter(sampler2DArrayShadow maps, vec2 uv, float layer, float depth, float texel) {
    uint method = uint(shadows.settings.x);
    if (method == 1u) {
        // 3 x 3 binomial taps a texel apart.
        float sum = 0.0;
        for (int y = -1; y <= 1; ++y) {
            for (int x = -1; x <= 1; ++x) {
                float w = float((2 - abs(x)) * (2 - abs(y)));
                sum += w * texture(maps, vec4(uv + vec2(x, y) * texel, layer, depth));
            }
        }
        return sum / 16.0;
    }
    if (method == 2u) {
        // Eight taps on a disc of 1.5 texels, turned every frame with the
        // camera's jitter, which temporal filtering averages.
        float a = shadows.settings.y;
        mat2 turn = mat2(cos(a), sin(a), -sin(a), cos(a));
        float sum = 0.0;
        for (int i = 0; i < 8; ++i) {
            float r = 1.5 * sqrt((float(i) + 0.5) / 8.0);
            float t = float(i) * 2.39996323;
            sum += texture(maps, vec4(uv + turn * vec2(cos(t), sin(t)) * r * texel, layer, depth));
        }
        return sum / 8.0;
    }
    return texture(maps, vec4(uv, layer, depth));
}

// Cascade `c` of directional light `light`: its share of light at
// `position`, moved towards the light by the depth bias and along `normal`
// by the normal bias in the cascade's texels. The uniform is indexed in
// place: copying its records per fragment costs the rasteriser.
float cascade_shadow(uint light, uint c, vec3 position, vec3 normal, vec3 to_light) {
    vec4 params = shadows.directional[light].cascades[c].params;
    vec3 moved = position + to_light * shadows.directional[light].params.y + normal * (shadows.directional[light].params.z * params.z);
    vec4 clip = shadows.directional[light].cascades[c].clip_from_world * vec4(moved, 1.0);
    vec2 uv = clip.xy * vec2(0.5, -0.5) + 0.5;
    if (any(lessThan(uv, vec2(0.0))) || any(greaterThan(uv, vec2(1.0))) || clip.z > 1.0) return 1.0;
    return shadow_filter(directional_shadow_maps, uv, params.w, clip.z, shadows.settings.z);
}

// The distance along the view that picks the cascade.
float shadow_view_distance(vec3 position) { return dot(position - view.camera_position_exposure.xyz, -view.view_back.xyz); }

// The share of directional light `light` (its index in the view) reaching
// `position` with unit `normal`; `to_light` is the unit direction towards it.
float directional_shadow(uint light, vec3 position, vec3 normal, vec3 to_light) {
    uint count = uint(shadows.directional[light].params.x);
    if (count == 0u) return 1.0;
    float distance = shadow_view_distance(position);
    for (uint i = 0u; i < count; ++i) {
        vec4 params = shadows.directional[light].cascades[i].params;
        if (distance > params.x) continue;
        float lit = cascade_shadow(light, i, position, normal, to_light);
        // In the overlap the next cascade takes over smoothly.
        if (i + 1u < count && distance > params.y) {
            float t = (distance - params.y) / max(params.x - params.y, 1e-6);
            lit = mix(lit, cascade_shadow(light, i + 1u, position, normal, to_light), t);
        }
        return lit;
    }
    return 1.0;
}

// The cube face a direction from a point light falls on: +X, -X, +Y, -Y, +Z, -Z.
uint cube_face(vec3 d) {
    vec3 a = abs(d);
    if (a.x >= a.y && a.x >= a.z) return d.x > 0.0 ? 0u : 1u;
    if (a.y >= a.z) return d.y > 0.0 ? 2u : 3u;
    return d.z > 0.0 ? 4u : 5u;
}

// The share of point or spot light `light` reaching `position` with unit `normal`.
float point_light_shadow(PointLight light, vec3 position, vec3 normal) {
    uint slot = uint(light.spot_scale_offset.z);
    if (slot == 0u) return 1.0;
    vec4 params = shadows.local[slot - 1u].params;
    vec3 to_light = light.position_range.xyz - position;
    float d = length(to_light);
    vec3 moved = position + to_light / max(d, 1e-6) * params.y + normal * (params.z * shadows.local[slot - 1u].texel.x * d);
    bool point = params.x > 1.5;
    uint face = point ? cube_face(moved - light.position_range.xyz) : 0u;
    vec4 clip = shadows.local_clip_from_world[(slot - 1u) * 6u + face] * vec4(moved, 1.0);
    if (clip.w <= 0.0) return 1.0;
    vec3 ndc = clip.xyz / clip.w;
    vec2 uv = ndc.xy * vec2(0.5, -0.5) + 0.5;
    if (any(lessThan(uv, vec2(0.0))) || any(greaterThan(uv, vec2(1.0))) || ndc.z > 1.0) return 1.0;
    float layer = params.w + float(face);
    return point ? shadow_filter(point_shadow_maps, uv, layer, ndc.z, shadows.settings.w)
                 : shadow_filter(spot_shadow_maps, uv, layer, ndc.z, shadows.settings.z);
}
#else
float directional_shadow(uint light, vec3 position, vec3 normal, vec3 to_light) { return 1.0; }
float point_light_shadow(PointLight light, vec3 position, vec3 normal) { return 1.0; }
#endif
