// What the passes share: the common group (set 1) with the view records,
// the sampling record and the settings, and the helpers the passes read.
// Each block declares the leading fields of its record that the passes
// use; the records bound are larger.

// The view record of this frame (784 bytes bound).
layout(set = 1, binding = 1) uniform SsgiView {
    mat4 view_from_clip;
    mat4 world_from_clip;
    mat4 clip_from_world;
    mat4 world_from_view;
    mat4 view_from_world;
    mat4 clip_from_view;
    // Origin x, y and size of the viewport, in target pixels.
    vec4 viewport;
} view;

// The view record of the previous frame (320 bytes bound).
layout(set = 1, binding = 2) uniform SsgiPreviousView {
    mat4 clip_from_world;
} view_prev;

layout(set = 1, binding = 0) uniform sampler point_clamp_sampler;

layout(set = 1, binding = 3) uniform SampleData {
    uint index;
    uint subframe;
    vec2 offset;
    // The pixel of each resolution_scale square block that traces this frame.
    vec2 subframe_offset;
} sample_data;

layout(set = 1, binding = 4) uniform SsgiSettings {
    uint resolution_scale;
    uint num_ray;
    uint num_step;
    float thickness;
    float intensity;
    uint gi_denoise_offset;
    uint r_num_step;
    uint r_denoise_offset;
    // (width, height, 1 / width, 1 / height) in pixels.
    vec4 target_size;
    vec4 viewport_size;
} ssgiSettings;

const uint GROUP_SIZE = 64u;

bool is_finite_f32(float a) { return a == a && abs(a) <= 3.402823e38; }
bool is_finite_vec2(vec2 a) { return is_finite_f32(a.x) && is_finite_f32(a.y); }

// Surface tag bits: which rays a pixel needs.
const uint TAG_MIRROR = 1u;
const uint TAG_GLOSSY = 2u;
const uint TAG_DIFFUSE = 4u;

ivec2 viewport_origin() { return ivec2(view.viewport.xy); }
ivec2 viewport_extent() { return ivec2(ssgiSettings.viewport_size.xy); }
bool inside_viewport(ivec2 p) { return all(lessThan(p, viewport_extent())); }

vec2 uv_to_ndc(vec2 uv) { return vec2(uv.x * 2.0 - 1.0, 1.0 - 2.0 * uv.y); }
vec2 ndc_to_uv(vec2 ndc) { return vec2(0.5 + 0.5 * ndc.x, 0.5 - 0.5 * ndc.y); }

vec3 screen_point_to_world(float depth, vec2 uv) {
    vec4 t = view.world_from_clip * vec4(uv_to_ndc(uv), depth, 1.0);
    return t.xyz / t.w;
}

// The lane (column) and wave (row) of invocation `a` of a 64-wide group in its 8 x 8 tile.
uvec2 remap_for_wave_reduction(uint a) { return uvec2(a % 8u, a / 8u); }

const float PI = 3.14159265358979;
const float QUARTER_PI = 0.785398163395;
const float DEPTH_BIAS = 2.0 * 2.4e-7;
const float MIN_PERCEPTUAL_ROUGHNESS = 0.089;

bool is_finite_vec3(vec3 a) { return is_finite_vec2(a.xy) && is_finite_f32(a.z); }
bool is_finite_vec4(vec4 a) { return is_finite_vec2(a.xy) && is_finite_vec2(a.zw); }

// Divisions by a sum of weights: an empty sum gives 0, not a NaN.
float safe_rcp(float a) { return a == 0.0 ? 0.0 : 1.0 / a; }

float luminance(vec3 c) { return clamp(dot(c, vec3(0.2126729, 0.7151522, 0.0721750)), 0.0, 65535.0); }
vec3 brightness_clamp_max(vec3 c, float limit) { return c * clamp(limit / max(1e-8, luminance(abs(c))), 0.0, 1.0); }

vec2 hammersley_2d(uint i, uint n) { return vec2(float(i) / float(n), float(bitfieldReverse(i)) * 2.3283064365386963e-10); }

// Distances along d at which the line from o leaves [-1, 1]^2, forwards
// and backwards; zero components of d are nudged off zero.
vec2 line_unit_box_intersect_dist_safe(vec2 o, vec2 d) {
    d = vec2(d.x < 0.0 ? -1.0 : 1.0, d.y < 0.0 ? -1.0 : 1.0) * max(vec2(1e-8), abs(d));
    vec2 a = (1.0 - o) / d;
    vec2 b = (-1.0 - o) / d;
    vec2 forwards = max(a, b);
    vec2 backwards = abs(min(a, b));
    return vec2(min(forwards.x, forwards.y), min(backwards.x, backwards.y));
}

vec3 screen_point_to_view(float depth, vec2 uv) {
    vec4 t = view.view_from_clip * vec4(uv_to_ndc(uv), depth, 1.0);
    return t.xyz / t.w;
}
vec3 view_point_to_ndc(vec3 p) {
    vec4 c = view.clip_from_view * vec4(p, 1.0);
    return c.xyz / c.w;
}
float depth_view_to_ndc(float z) { return view_point_to_ndc(vec3(0.0, 0.0, z)).z; }
vec3 world_dir_to_view(vec3 d) { return mat3(view.view_from_world) * d; }
vec3 world_packed_nrm_to_view(vec3 n) { return mat3(view.view_from_world) * (n * 2.0 - 1.0); }
vec3 camera_position() { return view.world_from_view[3].xyz; }

// Distance along the view axis of a reversed, infinite-far NDC depth.
float linear_eye_depth(float depth) { return view.clip_from_view[3][2] / depth; }

// Fractional part of the pixel's blue-noise texel plus this frame's shift.
vec4 sample_blue_noise(texture2D noise, ivec2 p) {
    return fract(texelFetch(noise, p % 64, 0) + sample_data.offset.xyxy);
}

float interleaved_gradient_noise(vec2 p, float seed, float offset) {
    vec2 q = p + seed * vec2(47.0 * 0.695, 17.0 * 0.695);
    return fract(offset + 52.9829189 * fract(0.06711056 * q.x + 0.00583715 * q.y));
}

ivec2 unpack_packed_coord(uint p) { return ivec2(p & 0xFFFFu, (p >> 16) & 0xFFFFu); }

uint group_index_of(uvec3 g, uvec3 n) { return g.x + g.y * n.x + g.z * n.x * n.y; }
