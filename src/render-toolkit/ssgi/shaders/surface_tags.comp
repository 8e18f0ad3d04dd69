#version 450
#extension GL_EXT_samplerless_texture_functions : require
// Which rays each viewport pixel needs: a mirror ray for a perfectly smooth
// surface, a glossy ray for a rough one, an indirect diffuse ray unless it
// is fully metallic (the composite weights that light by 1 - metallic), and
// none for the sky. Writes the world normal with the tag bits, the packed
// tag (bits << 8 | roughness byte), exact as a half float up to 2048, and
// the surface guide of the pixel.

#include "ssgi_common.glsl"
#include "ssgi_surface_guide.glsl"

layout(local_size_x = 8, local_size_y = 8) in;

layout(set = 0, binding = 0) uniform texture2D raw_depth;
// The deferred G-buffer: roughness is the fourth byte of x, metallic the
// first of z, the octahedral world normal the two 15-bit halves of w.
layout(set = 0, binding = 1) uniform utexture2D deferred_prepass_tex;
layout(set = 0, binding = 2, rgba16f) uniform writeonly image2D normal_tex;
layout(set = 0, binding = 3, r16f) uniform writeonly image2D surface_tags_tex;
layout(set = 0, binding = 4) uniform texture2D hi_z_depth;
layout(set = 0, binding = 5, rgba32ui) uniform writeonly uimage2D surface_guide;

vec3 octahedral_decode(vec2 e) {
    vec3 n = vec3(e, 1.0 - abs(e.x) - abs(e.y));
    float t = max(-n.z, 0.0);
    n.x += n.x >= 0.0 ? -t : t;
    n.y += n.y >= 0.0 ? -t : t;
    return normalize(n);
}

void main() {
    ivec2 p = ivec2(gl_GlobalInvocationID.xy);
    if (!inside_viewport(p)) return;
    ivec2 q = p + viewport_origin();
    uvec4 g = texelFetch(deferred_prepass_tex, q, 0);
    vec3 n = octahedral_decode(vec2(uvec2(g.w, g.w >> 15) & 32767u) / 32767.0 * 2.0 - 1.0);
    // The bytes themselves: roughness times 255 in floats may truncate to one below.
    uint roughness = g.x >> 24;
    uint metallic = g.z & 255u;

    bool surface = texelFetch(raw_depth, q, 0).r > 0.0;
    bool glossy = surface && roughness > 0u;
    bool diffuse = surface && metallic < 255u;
    bool mirror = surface && !glossy;
    uint bits = (diffuse ? TAG_DIFFUSE : 0u) | (glossy ? TAG_GLOSSY : 0u) | (mirror ? TAG_MIRROR : 0u);
    uint packed_tag = (bits << 8) | roughness;

    float depth = texelFetch(hi_z_depth, p, 0).r;
    // The normal rounded to halves once, so that both textures hold the same one.
    uvec4 guide = pack_guide(n * 0.5 + 0.5, bits, depth, linear_eye_depth(depth));
    imageStore(normal_tex, p, vec4(guide_encoded_normal(guide), float(bits)));
    imageStore(surface_guide, p, guide);
    imageStore(surface_tags_tex, p, vec4(float(packed_tag)));
}
