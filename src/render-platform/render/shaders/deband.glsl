// Dithering against banding in 8-bit targets: noise of one 8-bit step,
// fixed per pixel and centred on zero, added to the sRGB-encoded colour,
// where the steps of the stored bytes are. Needs srgb.glsl.
#ifndef DEBAND_GLSL
#define DEBAND_GLSL

vec3 deband_encoded(vec3 encoded, vec2 pixel) {
    float noise = fract(sin(dot(floor(pixel), vec2(12.9898, 78.233))) * 43758.5453);
    return encoded + (noise - 0.5) / 255.0;
}

// A linear colour dithered as its encoding will be stored.
vec3 deband_linear(vec3 linear, vec2 pixel) {
    return srgb_decode(clamp(deband_encoded(srgb_encode(clamp(linear, 0.0, 1.0)), pixel), 0.0, 1.0));
}

#endif
