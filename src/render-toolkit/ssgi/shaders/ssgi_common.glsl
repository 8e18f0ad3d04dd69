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
