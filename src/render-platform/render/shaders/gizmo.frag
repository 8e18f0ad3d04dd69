#version 450

layout(location = 0) in vec4 in_color;
layout(location = 1) in vec2 in_disc;
layout(location = 2) noperspective in float in_along;
layout(location = 3) flat in vec2 in_pattern;
layout(location = 0) out vec4 out_color;

vec3 srgb_encode(vec3 c) {
    return mix(c * 12.92, 1.055 * pow(c, vec3(1.0 / 2.4)) - 0.055, step(vec3(0.0031308), c));
}

void main() {
#ifndef LINES
    if (dot(in_disc, in_disc) > 1.0) discard;
#else
    // Dotted: on and off one line width each; dashed: four widths on, two off.
    float width = max(in_pattern.y, 1.0);
    if (in_pattern.x == 1.0 && mod(in_along, 2.0 * width) >= width) discard;
    if (in_pattern.x == 2.0 && mod(in_along, 6.0 * width) >= 4.0 * width) discard;
#endif
    vec3 color = in_color.rgb;
#ifdef SRGB_ENCODE
    color = srgb_encode(clamp(color, 0.0, 1.0));
#endif
    out_color = vec4(color, in_color.a);
}
