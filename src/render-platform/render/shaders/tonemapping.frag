#version 450
#extension GL_EXT_samplerless_texture_functions : require
// The output phase of a view with an HDR main texture: the exposed linear
// colour tone-mapped into the view's target (sRGB-encoded by the shader
// for rgba8_unorm targets), dithered with DEBAND_DITHER.

#include "srgb.glsl"
#include "tonemapping.glsl"
#include "deband.glsl"

layout(set = 0, binding = 0) uniform texture2D main_texture;
layout(location = 0) out vec4 out_color;

void main() {
    vec4 color = texelFetch(main_texture, ivec2(gl_FragCoord.xy), 0);
    vec3 mapped = tonemap(color.rgb);
#ifdef SRGB_ENCODE
    mapped = srgb_encode(clamp(mapped, 0.0, 1.0));
#ifdef DEBAND_DITHER
    mapped = deband_encoded(mapped, gl_FragCoord.xy);
#endif
#elif defined(DEBAND_DITHER)
    mapped = deband_linear(mapped, gl_FragCoord.xy);
#endif
    out_color = vec4(mapped, color.a);
}
