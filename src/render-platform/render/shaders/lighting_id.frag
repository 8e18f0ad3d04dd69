#version 450
// Copies the G-buffer's lighting pass id (the top byte of z, gbuffer.glsl)
// into a unorm depth as id / 255, so that a lighting pass drawn at its own
// id's depth with an "equal" test shades only its pixels.

#extension GL_EXT_samplerless_texture_functions : require

layout(set = 0, binding = 0) uniform utexture2D gbuffer;

void main() {
    gl_FragDepth = float(texelFetch(gbuffer, ivec2(gl_FragCoord.xy), 0).z >> 24) / 255.0;
}
