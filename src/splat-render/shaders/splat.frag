#version 450

// The splat's Gaussian at this pixel, times its opacity, blended over what
// lies behind it.
layout(location = 0) in vec2 in_offset_px;
layout(location = 1) flat in vec3 in_conic;
layout(location = 2) flat in vec4 in_color;
layout(location = 0) out vec4 out_color;

vec3 srgb_encode(vec3 c) {
    return mix(c * 12.92, 1.055 * pow(c, vec3(1.0 / 2.4)) - 0.055, step(vec3(0.0031308), c));
}

void main() {
    vec2 d = in_offset_px;
    float power = -0.5 * (in_conic.x * d.x * d.x + 2.0 * in_conic.y * d.x * d.y + in_conic.z * d.y * d.y);
    float alpha = min(0.99, in_color.a * exp(power));
    if (alpha < 1.0 / 255.0) discard;
    vec3 color = in_color.rgb;
#ifdef SRGB_ENCODE
    color = srgb_encode(clamp(color, 0.0, 1.0));
#endif
    out_color = vec4(color, alpha);
}
