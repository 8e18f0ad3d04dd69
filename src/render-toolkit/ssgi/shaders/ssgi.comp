#version 450
#extension GL_EXT_samplerless_texture_functions : require
// Indirect diffuse light of each compacted pixel: horizon slices around
// the pixel, sampled on both sides, where every sample covers a range of
// the slice's 32 angular sectors (front face to a back face `thickness`
// behind it, at least a quarter turn wide) and adds its light in
// proportion to the sectors it newly covers. The alpha is the visibility.

#include "ssgi_common.glsl"
#include "ssgi_surface_guide.glsl"

#ifdef USE_R16FLOAT
#define RADIANCE_FORMAT rgba16f
#else
#define RADIANCE_FORMAT rgba32f
#endif

layout(local_size_x = 8, local_size_y = 8) in;

layout(set = 0, binding = 0) uniform utexture2D surface_guide;
layout(set = 0, binding = 1) uniform texture2D radiance_tex;
layout(set = 0, binding = 2) uniform texture2D blue_noise;
layout(std430, set = 0, binding = 3) readonly buffer RayList { uint ray_list[]; };
layout(std430, set = 0, binding = 4) readonly buffer RayCounters { uint ray_counters[]; };
layout(set = 0, binding = 5, RADIANCE_FORMAT) uniform writeonly image2D ssid;

const uint SECTORS = 32u;
const float ANGLE_SCALE = 1.05263;

vec2 slice_direction(float x) {
    float phi = x * 2.0 * PI;
    float c = cos(phi);
    return vec2(c, sqrt(max(0.0, 1.0 - c * c)) * sign(phi));
}

// The sectors between the two angles (radians from the slice's normal angle).
uint sector_mask(vec2 angles) {
    vec2 ratio = clamp(angles * ANGLE_SCALE / PI + 0.5, 0.0, 1.0);
    uint lo = uint(floor(float(SECTORS) * ratio.x));
    uint count = uint(ceil(float(SECTORS) * (ratio.y - ratio.x)));
    uint span = (count < SECTORS ? 1u << count : 0u) - 1u;
    return lo < SECTORS ? span << lo : 0u;
}

void main() {
    uint t = group_index_of(gl_WorkGroupID, gl_NumWorkGroups) * GROUP_SIZE + gl_LocalInvocationIndex;
    if (t >= ray_counters[0]) return;
    ivec2 p = unpack_packed_coord(ray_list[t]);
    ivec2 traced = p / int(ssgiSettings.resolution_scale);
    vec2 size = ssgiSettings.viewport_size.xy;
    vec2 texel_size = ssgiSettings.viewport_size.zw;
    vec2 uv = (vec2(p) + 0.5) * texel_size;
    vec2 box_min = texel_size, box_max = 1.0 - texel_size;

    uvec4 centre = texelFetch(surface_guide, p, 0);
    float d = guide_depth(centre);
    if (d <= 0.0) {
        imageStore(ssid, traced, vec4(0.0));
        return;
    }
    d += DEPTH_BIAS;
    vec3 vP = screen_point_to_view(d, uv);
    vec3 vN = world_packed_nrm_to_view(guide_encoded_normal(centre));
    if (dot(vP, vP) <= 1e-35) {
        imageStore(ssid, traced, vec4(0.0));
        return;
    }
    vec3 vV = normalize(-vP);
    vec2 pixel_ndc = uv_to_ndc(uv);

    vec4 n = sample_blue_noise(blue_noise, p);
    uint slices = ssgiSettings.num_ray;
    uint steps = ssgiSettings.num_step;
    float step_size = 1.0 / float(steps);
    float thickness = ssgiSettings.thickness;

    vec2 direction = slice_direction(n.x / (2.0 * float(slices)));
    float total_weight = 0.0;
    float occlusion = 0.0;
    vec4 light = vec4(0.0);
    for (uint i = 0u; i < slices; ++i) {
        if (slices > 2u) direction = slice_direction((float(i) + n.x) / (2.0 * float(slices)));
        vec3 v = vec3(direction, 0.0);
        vec3 cross_vv = cross(vV, v);
        if (dot(cross_vv, cross_vv) <= 1e-35) continue;
        vec3 B = normalize(cross_vv);
        vec3 T = cross(B, vV);
        vec3 projected = vN - B * dot(vN, B);
        float lambda = length(projected);
        vec3 np = lambda > 1e-35 ? projected / lambda : vec3(0.0);
        float normal_angle = sign(dot(np, T)) * acos(clamp(dot(np, vV), -1.0, 1.0));
        normal_angle += (n.z - 0.5) * (PI / 32.0) * ANGLE_SCALE;

        vec2 g = normalize(mat3(view.clip_from_view) * v).xy;
        vec2 reach = line_unit_box_intersect_dist_safe(pixel_ndc, g) * 0.5;
        g.y = -g.y;

        uint covered = 0u;
        vec4 slice_sum = vec4(0.0);
        for (uint side = 0u; side < 2u; ++side) {
            vec2 dir = side == 0u ? g : -g;
            float side_reach = side == 0u ? reach.x : reach.y;
            for (uint j = 0u; j < steps; ++j) {
                float s = (float(j) + n.y) * step_size;
                vec2 distance = texel_size + s * s * side_reach;
                vec2 sample_uv = clamp(uv + dir * distance, box_min, box_max);
                ivec2 c = ivec2(floor(sample_uv * size));
                // The two reads of the sample are issued together, so that
                // their misses overlap.
                uvec4 guide = texelFetch(surface_guide, c, 0);
                vec3 radiance = texelFetch(radiance_tex, c, 0).rgb;
                float z = guide_depth(guide);
                if (z <= 0.0) continue;
                z += DEPTH_BIAS;
                vec3 front = screen_point_to_view(z, sample_uv);
                vec3 to_front = front - vP;
                vec3 to_back = front - vV * thickness - vP;
                if (dot(to_front, to_front) <= 0.0 || dot(to_back, to_back) <= 0.0) continue;
                vec3 Lf = normalize(to_front);
                vec3 Lb = normalize(to_back);
                float front_angle = acos(clamp(dot(Lf, vV), -1.0, 1.0));
                float back_angle = max(front_angle + QUARTER_PI, acos(clamp(dot(Lb, vV), -1.0, 1.0)));
                vec2 angles = side == 0u ? vec2(front_angle, back_angle) : vec2(-back_angle, -front_angle);
                uint mask = sector_mask(angles - normal_angle);
                float w = float(bitCount(mask & ~covered)) / float(SECTORS);
                vec3 sample_normal = world_packed_nrm_to_view(guide_encoded_normal(guide));
                vec3 colour = radiance * clamp(-dot(sample_normal, Lf) * 2.0, 0.0, 1.0) *
                              clamp(dot(vN, Lf), 0.0, 1.0) * w;
                // Tames specular highlights seen by the samples.
                if (max(colour.r, max(colour.g, colour.b)) > 1.0) colour = brightness_clamp_max(colour, 1.0);
                slice_sum += vec4(colour, w);
                covered |= mask;
            }
        }
        total_weight += lambda;
        occlusion += float(bitCount(covered)) / float(SECTORS) * lambda;
        light += slice_sum * lambda;
        direction = vec2(-direction.y, direction.x);
    }
    float W = safe_rcp(total_weight);
    light *= W * PI;
    occlusion *= W;
    imageStore(ssid, traced, vec4(min(light.rgb, vec3(PI)), 1.0 - occlusion));
}
