#version 450

// A round disc with a brighter core and a rim that fades out.
layout(location = 0) in vec2 in_quad_uv;
layout(location = 1) in vec4 in_color;
layout(location = 0) out vec4 out_color;

vec3 srgb_encode(vec3 c) {
    return mix(c * 12.92, 1.055 * pow(c, vec3(1.0 / 2.4)) - 0.055, step(vec3(0.0031308), c));
}

void main() {
    float r2 = dot(in_quad_uv, in_quad_uv);
    if (r2 > 1.0) discard;
    float edge_alpha = 1.0 - smoothstep(0.82, 1.0, r2);
    float hot_core = 1.0 - smoothstep(0.0, 0.22, r2);
    vec3 color = in_color.rgb * (0.82 + hot_core * 0.28);
#ifdef SRGB_ENCODE
    color = srgb_encode(clamp(color, 0.0, 1.0));
#endif
    out_color = vec4(color, in_color.a * edge_alpha);
}
