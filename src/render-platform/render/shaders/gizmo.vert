#version 450
#include "view.glsl"

// One instance per segment (LINES) or point: a screen-aligned quad of six
// vertices, `size` pixels wide. A segment's `style` (0 solid, 1 dotted, 2
// dashed) and the pixels along it go to the fragment shader for the pattern.
layout(location = 0) in vec3 in_start;
layout(location = 1) in vec3 in_end;
layout(location = 2) in vec4 in_color;
layout(location = 3) in float in_size;
layout(location = 4) in float in_style;

layout(location = 0) out vec4 out_color;
layout(location = 1) out vec2 out_disc;
layout(location = 2) noperspective out float out_along;
layout(location = 3) flat out vec2 out_pattern;

const vec2 corners[6] = vec2[6](vec2(0, -1), vec2(1, -1), vec2(1, 1), vec2(0, -1), vec2(1, 1), vec2(0, 1));

void main() {
    vec2 corner = corners[gl_VertexIndex];
    vec2 pixel = 2.0 / view.viewport_size.xy;
    out_color = in_color;
    out_along = 0.0;
    out_pattern = vec2(0.0, in_size);
#ifdef LINES
    vec4 a = view.clip_from_world * vec4(in_start, 1.0);
    vec4 b = view.clip_from_world * vec4(in_end, 1.0);
    // Cut the segment where it passes behind the camera.
    float eps = 1e-5;
    if (a.w < eps && b.w < eps) {
        gl_Position = vec4(0.0, 0.0, -1.0, 1.0);
        return;
    }
    if (a.w < eps) a = mix(a, b, (eps - a.w) / (b.w - a.w));
    if (b.w < eps) b = mix(b, a, (eps - b.w) / (a.w - b.w));
    vec2 sa = a.xy / a.w, sb = b.xy / b.w;
    vec2 dir = (sb - sa) / pixel;
    float len = length(dir);
    dir = len > 0.0 ? dir / len : vec2(1.0, 0.0);
    vec2 side = vec2(-dir.y, dir.x) * (0.5 * in_size * corner.y);
    vec4 p = corner.x == 0.0 ? a : b;
    gl_Position = vec4(p.xy + side * pixel * p.w, p.z, p.w);
    out_disc = vec2(0.0);
    out_along = corner.x * len;
    out_pattern = vec2(in_style, in_size);
#else
    vec4 c = view.clip_from_world * vec4(in_start, 1.0);
    vec2 q = vec2(corner.x * 2.0 - 1.0, corner.y);
    gl_Position = vec4(c.xy + q * (0.5 * in_size) * pixel * c.w, c.z, c.w);
    out_disc = q;
#endif
}
