#version 450
#extension GL_EXT_samplerless_texture_functions : require
// One face of mip 0 of the intermediate cube from the equirectangular source.
// 32-bit float textures need not be filterable, so the bilinear fetch is done here.

#include "env_prefilter_utils.glsl"

layout(set = 0, binding = 0) uniform texture2D source;
layout(set = 0, binding = 1) uniform FaceBlock { FaceUniforms face; };

layout(location = 0) in vec2 uv;
layout(location = 0) out vec4 colour;

void main() {
    const vec3 d = face_uv_to_direction(face.face_index, uv);
    const vec2 equirect = vec2(0.5 + 0.5 * atan(d.z, -d.x) / PI, acos(clamp(d.y, -1.0, 1.0)) / PI);
    const ivec2 size = textureSize(source, 0);
    const vec2 t = equirect * vec2(size) - 0.5;
    const ivec2 base = ivec2(floor(t));
    const vec2 f = t - vec2(base);
    // Columns wrap across the seam (base.x is at least -1), rows repeat at the poles.
    const int x0 = (base.x + size.x) % size.x;
    const int x1 = (x0 + 1) % size.x;
    const int y0 = clamp(base.y, 0, size.y - 1);
    const int y1 = clamp(base.y + 1, 0, size.y - 1);
    const vec4 t00 = texelFetch(source, ivec2(x0, y0), 0);
    const vec4 t10 = texelFetch(source, ivec2(x1, y0), 0);
    const vec4 t01 = texelFetch(source, ivec2(x0, y1), 0);
    const vec4 t11 = texelFetch(source, ivec2(x1, y1), 0);
    colour = mix(mix(t00, t10, f.x), mix(t01, t11, f.x), f.y);
}
