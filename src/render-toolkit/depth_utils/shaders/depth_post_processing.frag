#version 450
#extension GL_EXT_samplerless_texture_functions : require
// The view's prepass depth times the camera's scale, as grey with alpha 1.

#include "render/srgb.glsl"

layout(set = 0, binding = 0) uniform texture2D depth_prepass_texture;
layout(set = 0, binding = 1) uniform DepthRenderSettings {
    float color_scale;
    float padding_1;
    float padding_2;
    float padding_3;
} settings;

layout(location = 0) out vec4 out_color;

void main() {
    float d = texelFetch(depth_prepass_texture, ivec2(gl_FragCoord.xy), 0).r * settings.color_scale;
    vec3 grey = vec3(d);
#ifdef SRGB_ENCODE
    grey = srgb_encode(clamp(grey, 0.0, 1.0));
#endif
    out_color = vec4(grey, 1.0);
}
