#version 450
#include "view.glsl"
// A masked caster: its cut-out fragments cast no shadow.

layout(set = 2, binding = 0) uniform sampler2D base_color_texture;

layout(location = 0) in vec2 uv;
layout(location = 1) flat in uint record;

void main() {
    DrawRecord draw = draws.records[record];
    if (draw.base_color.a * texture(base_color_texture, uv).a < draw.params.w) discard;
}
