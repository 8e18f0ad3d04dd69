#version 450
#extension GL_EXT_samplerless_texture_functions : require

// Turns a render product into the camera's view target: segmentation ids as
// colours (COLOR: one pseudo-random colour per id) or scaled into red, the
// stored depth into red, or the batch colour image copied. Texels are read
// without filtering.

layout(location = 0) in vec2 uv;
layout(location = 0) out vec4 out_color;

#ifdef RGBA
layout(set = 0, binding = 0) uniform texture2D default_rgba;
layout(set = 0, binding = 1) uniform sampler default_sampler;
#endif
#ifdef SEGMENTAION
layout(set = 0, binding = 0) uniform utexture2D seg_mask;
#endif
#ifdef DEPTH
layout(set = 0, binding = 0) uniform texture2D depth_texture;
layout(set = 0, binding = 1) uniform sampler depth_sampler;
#endif

// The radical inverse of `index` in `base`.
float halton(uint index, uint base) {
    float f = 1.0 / float(base);
    float h = 0.0;
    uint n = index;
    while (n > 0u) {
        uint q = n / base;
        uint r = n - q * base;
        h += f * float(r);
        f /= float(base);
        n = q;
    }
    return h;
}

void main() {
#ifdef RGBA
    out_color = texture(sampler2D(default_rgba, default_sampler), uv);
#ifdef SRGB_DECODE
    // The batch colour image holds sRGB-encoded bytes; a target that encodes
    // (or keeps linear values) gets them decoded, so the copy keeps the colour.
    vec3 c = out_color.rgb;
    out_color.rgb = mix(c / 12.92, pow((c + 0.055) / 1.055, vec3(2.4)), step(vec3(0.04045), c));
#endif
#endif
#ifdef SEGMENTAION
    ivec2 dims = textureSize(seg_mask, 0);
    ivec2 pixel = ivec2(uv * vec2(dims));
    uint id = texelFetch(seg_mask, pixel, 0).r;
#ifdef COLOR
    uint k = id + 10u;
    out_color = id == 0u ? vec4(0.0, 0.0, 0.0, 1.0)
                         : vec4(0.1 + 0.8 * halton(k, 2u), 0.1 + 0.8 * halton(k, 3u), 0.1 + 0.8 * halton(k, 5u), 1.0);
#else
    out_color = vec4(float(id) / 255.0, 0.0, 0.0, 1.0);
#endif
#endif
#ifdef DEPTH
    float d = texture(sampler2D(depth_texture, depth_sampler), uv).r;
    out_color = vec4(d, 0.0, 0.0, 1.0);
#endif
}
