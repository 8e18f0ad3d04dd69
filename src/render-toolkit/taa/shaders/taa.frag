#version 450
#extension GL_EXT_samplerless_texture_functions : require
// Temporal anti-aliasing: blends the view's colour into its reprojected
// history. Variants: TONEMAP blends in a reversible tonemap's space (HDR
// views); RESET ignores the history. Outputs the filtered colour and the new
// history (rgb, confidence in alpha).

layout(location = 0) in vec2 uv;

layout(set = 0, binding = 0) uniform texture2D view_target;
layout(set = 0, binding = 1) uniform texture2D history;
layout(set = 0, binding = 2) uniform texture2D motion_vectors;
layout(set = 0, binding = 3) uniform texture2D depth;
layout(set = 0, binding = 4) uniform sampler nearest_sampler;
layout(set = 0, binding = 5) uniform sampler linear_sampler;

layout(location = 0) out vec4 out_color;
layout(location = 1) out vec4 out_history;

// The rate with no confidence in the history, and the smallest rate, so
// that some of the current sample is always used.
const float DEFAULT_HISTORY_BLEND_RATE = 0.1;
const float MIN_HISTORY_BLEND_RATE = 0.015;

vec3 tonemap(vec3 c) { return c / (max(c.r, max(c.g, c.b)) + 1.0); }
vec3 reverse_tonemap(vec3 c) { return c / (1.0 - max(c.r, max(c.g, c.b))); }

vec3 RGB_to_YCoCg(vec3 c) {
    return vec3(c.r / 4.0 + c.g / 2.0 + c.b / 4.0, c.r / 2.0 - c.b / 2.0, -c.r / 4.0 + c.g / 2.0 - c.b / 4.0);
}
vec3 YCoCg_to_RGB(vec3 c) {
    return clamp(vec3(c.x + c.y - c.z, c.x + c.z, c.x - c.y - c.z), 0.0, 1.0);
}

vec3 sample_view_target(vec2 at) {
    vec3 c = texture(sampler2D(view_target, nearest_sampler), at).rgb;
#ifdef TONEMAP
    c = tonemap(c);
#endif
    return RGB_to_YCoCg(c);
}

vec3 sample_history(vec2 at) { return texture(sampler2D(history, linear_sampler), at).rgb; }

// Moves `history` towards the centre of the box until it lies inside it.
vec3 clip_towards_aabb_center(vec3 history_color, vec3 aabb_min, vec3 aabb_max) {
    vec3 center = 0.5 * (aabb_max + aabb_min);
    vec3 extent = 0.5 * (aabb_max - aabb_min) + 0.00000001;
    vec3 v = history_color - center;
    vec3 units = abs(v / extent);
    float m = max(units.x, max(units.y, units.z));
    return m > 1.0 ? center + v / m : history_color;
}

void main() {
    vec2 size = vec2(textureSize(view_target, 0));
    vec2 texel = 1.0 / size;

    vec4 original = texture(sampler2D(view_target, nearest_sampler), uv);
    vec3 current = original.rgb;
#ifdef TONEMAP
    current = tonemap(current);
#endif

#ifdef RESET
    float confidence = 1.0 / MIN_HISTORY_BLEND_RATE;
#else
    // The motion of the nearest surface around the pixel (reversed Z: greater is nearer).
    vec2 closest = uv;
    float closest_depth = texture(sampler2D(depth, nearest_sampler), uv).r;
    const vec2 corners[4] = vec2[](vec2(-2.0, 2.0), vec2(2.0, 2.0), vec2(-2.0, -2.0), vec2(2.0, -2.0));
    for (int i = 0; i < 4; ++i) {
        vec2 at = uv + corners[i] * texel;
        float d = texture(sampler2D(depth, nearest_sampler), at).r;
        if (d > closest_depth) {
            closest_depth = d;
            closest = at;
        }
    }
    vec2 motion = texture(sampler2D(motion_vectors, nearest_sampler), closest).rg;
    vec2 history_uv = uv - motion;

    // Catmull-Rom from five bilinear taps; the corner taps are left out.
    vec2 p = history_uv * size;
    vec2 c = floor(p - 0.5) + 0.5;
    vec2 f = p - c;
    vec2 w0 = f * (-0.5 + f * (1.0 - 0.5 * f));
    vec2 w1 = 1.0 + f * f * (-2.5 + 1.5 * f);
    vec2 w2 = f * (0.5 + f * (2.0 - 1.5 * f));
    vec2 w3 = f * f * (-0.5 + 0.5 * f);
    vec2 w12 = w1 + w2;
    vec2 t0 = (c - 1.0) * texel;
    vec2 t3 = (c + 2.0) * texel;
    vec2 t12 = (c + w2 / w12) * texel;
    vec3 history_color = sample_history(vec2(t12.x, t0.y)) * w12.x * w0.y;
    history_color += sample_history(vec2(t0.x, t12.y)) * w0.x * w12.y;
    history_color += sample_history(vec2(t12.x, t12.y)) * w12.x * w12.y;
    history_color += sample_history(vec2(t3.x, t12.y)) * w3.x * w12.y;
    history_color += sample_history(vec2(t12.x, t3.y)) * w12.x * w3.y;

    // Variance clipping against the current 3 × 3 neighbourhood.
    vec3 centre = RGB_to_YCoCg(current);
    vec3 sum = centre, sum_squares = centre * centre;
    for (int y = -1; y <= 1; ++y) {
        for (int x = -1; x <= 1; ++x) {
            if (x == 0 && y == 0) continue;
            vec3 s = sample_view_target(uv + vec2(x, y) * texel);
            sum += s;
            sum_squares += s * s;
        }
    }
    vec3 mean = sum / 9.0;
    vec3 deviation = sqrt(max(sum_squares / 9.0 - mean * mean, vec3(0.0)));
    history_color = RGB_to_YCoCg(history_color);
    history_color = clip_towards_aabb_center(history_color, mean - deviation, mean + deviation);
    history_color = YCoCg_to_RGB(history_color);

    // Confidence grows while the pixel stays still and falls back when it moves.
    float confidence = texture(sampler2D(history, nearest_sampler), uv).a;
    if (all(lessThan(abs(motion * size), vec2(0.01)))) {
        confidence += 10.0;
    } else {
        confidence = 1.0;
    }
    float factor = clamp(1.0 / confidence, MIN_HISTORY_BLEND_RATE, DEFAULT_HISTORY_BLEND_RATE);
    // History from off the screen is of no use.
    if (any(lessThan(history_uv, vec2(0.0))) || any(greaterThan(history_uv, vec2(1.0)))) {
        factor = 1.0;
        confidence = 1.0;
    }
    current = mix(history_color, current, factor);
#endif

    out_history = vec4(current, confidence);
#ifdef TONEMAP
    current = reverse_tonemap(current);
#endif
    out_color = vec4(current, original.a);
}
