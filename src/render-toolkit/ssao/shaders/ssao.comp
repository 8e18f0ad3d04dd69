#version 450
#extension GL_EXT_samplerless_texture_functions : require
// Visibility-bitmask ambient occlusion: around each pixel the view is cut
// into SLICE_COUNT slices, each sampled SAMPLES_PER_SLICE_SIDE times on both
// sides, and the angular sectors a sample's front and back faces cover are
// set in the slice's 32-bit mask. Also writes the depth edges of the pixel.

#include "ssao_view.glsl"

layout(local_size_x = 8, local_size_y = 8) in;

layout(set = 0, binding = 0) uniform texture2D preprocessed_depth;
layout(set = 0, binding = 1) uniform texture2D normals;
layout(set = 0, binding = 2) uniform utexture2D hilbert_index_lut;
layout(set = 0, binding = 3, VISIBILITY_FORMAT) uniform writeonly image2D ambient_occlusion;
layout(set = 0, binding = 4, r32ui) uniform writeonly uimage2D depth_differences;
// Only the frame count is read, for the temporal jitter of the noise.
layout(set = 0, binding = 5) uniform Globals {
    float time;
    float delta_time;
    uint frame_count;
} globals;
layout(set = 0, binding = 6) uniform SsaoSettings {
    float radius;
    float thickness;
} settings;

const float PI = 3.14159265358979;
const float HALF_PI = 1.57079632679;


// The angles are exact: an approximate arc cosine errs by up to 0.009 rad,
// which sets a sector for samples lying on a flat surface's own plane.

// Sets the sectors between the front and back horizons of one sample.
uint add_sample(vec3 delta, float sigma, float n, vec3 w, float sectors, uint mask) {
    vec3 delta_back = delta - w * settings.thickness;
    float front = acos(clamp(dot(normalize(delta), w), -1.0, 1.0));
    float back = acos(clamp(dot(normalize(delta_back), w), -1.0, 1.0));
    float h_front = clamp(n - sigma * front / PI, 0.0, 1.0);
    float h_back = clamp(n - sigma * back / PI, 0.0, 1.0);
    vec2 h = sigma >= 0.0 ? vec2(h_back, h_front) : vec2(h_front, h_back);
    uint first = min(uint(h.x * sectors), 32u);
    uint count = min(uint(max(ceil((h.y - h.x) * sectors), 0.0)), 32u - first);
    if (count == 0u) return mask;
    uint bits = count == 32u ? 0xffffffffu : ((1u << count) - 1u) << first;
    return mask | bits;
}

float load_depth(ivec2 p) { return texelFetch(preprocessed_depth, clamp_pixel(p), 0).r; }

void main() {
    uvec2 g = gl_GlobalInvocationID.xy;
    ivec2 p = target_pixel(g);
    if (!inside_viewport(p)) return;
    vec2 target_size = viewport.target_size;
    vec2 uv = (vec2(p) + 0.5) / target_size;
    vec2 ratio = viewport.viewport_size / target_size;
    // The viewport coordinate of a target coordinate.
    vec2 shift = view.viewport.xy / target_size;
    vec2 vuv = (uv - shift) / ratio;

    float c = load_depth(p);
    vec4 e = vec4(load_depth(p + ivec2(-1, 0)), load_depth(p + ivec2(1, 0)), load_depth(p + ivec2(0, -1)),
                  load_depth(p + ivec2(0, 1))) - c;
    float slope_lr = (e.y - e.x) * 0.5;
    float slope_tb = (e.w - e.z) * 0.5;
    vec4 e_sloped = e + vec4(slope_lr, -slope_lr, slope_tb, -slope_tb);
    e = min(abs(e), abs(e_sloped));
    // Nothing drawn here: no edges and nothing occluded.
    if (c <= 0.0) {
        imageStore(depth_differences, p, uvec4(packUnorm4x8(vec4(1.0))));
        imageStore(ambient_occlusion, p, vec4(1.0));
        return;
    }
    e = clamp(1.25 - e / (0.011 * c), 0.0, 1.0);
    imageStore(depth_differences, p, uvec4(packUnorm4x8(e)));

    vec3 position = reconstruct_view_space_position(c + 0.00001, vuv);
    vec3 normal = texelFetch(normals, p, 0).xyz;
    vec3 w = normalize(-position);

    uint index = texelFetch(hilbert_index_lut, p % 64, 0).r;
#ifdef TEMPORAL_JITTER
    index += 288u * (globals.frame_count % 64u);
#endif
    vec2 noise = fract(0.5 + float(index) * vec2(0.75487766624669276005, 0.5698402909980532659114));

    float radius = max(settings.radius, 0.0001);
    float scale = (-0.5 * radius * view.projection_00) / position.z;
    const float slices = float(SLICE_COUNT);
    const float samples = float(SAMPLES_PER_SLICE_SIDE);
    const float sectors = 2.0 * samples;
    uint occluded = 0u;
    for (uint s = 0u; s < uint(SLICE_COUNT); ++s) {
        float phi = (PI / slices) * (float(s) + noise.x);
        vec2 omega = vec2(cos(phi), sin(phi));
        vec3 direction = vec3(omega, 0.0);
        vec3 orthogonal = direction - dot(direction, w) * w;
        // A unit axis, so that `projected` is the normal's projection into the slice.
        vec3 axis = normalize(cross(direction, w));
        vec3 projected = normal - axis * dot(normal, axis);
        float projected_length = length(projected);
        float sgn = sign(dot(orthogonal, projected));
        float cos_n = clamp(dot(projected, w) / projected_length, 0.0, 1.0);
        float n = (HALF_PI - sgn * acos(cos_n)) / PI;
        uint mask = 0u;
        vec2 step_uv = vec2(omega.x, -omega.y) * scale;
        for (uint j = 0u; j < uint(SAMPLES_PER_SLICE_SIDE); ++j) {
            float jitter = fract(noise.y + (float(s) + float(j) * samples) * 0.6180339887498948482);
            float t = (float(j) + jitter) / samples;
            t *= t;
            vec2 offset = t * step_uv;
            float level = clamp(log2(length(offset * viewport.viewport_size)) - 3.3, 0.0, 5.0);
            // The offset is measured in the viewport: in target coordinates it is
            // `ratio` times as long, so the radius is the same for any viewport.
            vec2 target_offset = offset * ratio;
            vec2 u1 = uv + target_offset;
            vec2 u2 = uv - target_offset;
            float depth1 = textureLod(sampler2D(preprocessed_depth, linear_clamp_sampler), u1, level).r;
            float depth2 = textureLod(sampler2D(preprocessed_depth, linear_clamp_sampler), u2, level).r;
            // A sample where nothing was drawn lies infinitely far: it occludes nothing.
            if (depth1 > 0.0) {
                vec3 delta1 = reconstruct_view_space_position(depth1, (u1 - shift) / ratio) - position;
                mask = add_sample(delta1, -1.0, n, w, sectors, mask);
            }
            if (depth2 > 0.0) {
                vec3 delta2 = reconstruct_view_space_position(depth2, (u2 - shift) / ratio) - position;
                mask = add_sample(delta2, 1.0, n, w, sectors, mask);
            }
        }
        occluded += bitCount(mask);
    }
    float visibility = clamp(1.0 - float(occluded) / (slices * sectors), 0.03, 1.0);
    imageStore(ambient_occlusion, p, vec4(visibility));
}
