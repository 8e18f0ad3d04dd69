// The deferred G-buffer, one rgba32uint texel per pixel:
//   x: sRGB-encoded base colour r, g, b and perceptual roughness, 8 bits each
//   y: emissive rgb (linear, cd/m2) as a shared-exponent 9-9-9-5 value
//   z: metallic, reflectance, occlusion and the lighting pass id, 8 bits each
//   w: world normal octahedral x, y in 15 bits each; bit 30 unlit, bit 31 fog off
// A texel of zeros is "nothing drawn" (lighting pass id 0). Needs
// pbr_shading.glsl (its Surface).

vec2 octahedral_encode(vec3 n) {
    n /= abs(n.x) + abs(n.y) + abs(n.z);
    vec2 e = n.xy;
    if (n.z < 0.0) e = (1.0 - abs(n.yx)) * vec2(n.x >= 0.0 ? 1.0 : -1.0, n.y >= 0.0 ? 1.0 : -1.0);
    return e;
}

vec3 octahedral_decode(vec2 e) {
    vec3 n = vec3(e, 1.0 - abs(e.x) - abs(e.y));
    float t = max(-n.z, 0.0);
    n.x += n.x >= 0.0 ? -t : t;
    n.y += n.y >= 0.0 ? -t : t;
    return normalize(n);
}

const float RGB9E5_MAX = 65408.0;

uint pack_rgb9e5(vec3 rgb) {
    vec3 c = clamp(rgb, 0.0, RGB9E5_MAX);
    float m = max(c.r, max(c.g, c.b));
    int e = max(-16, int(floor(log2(max(m, 1e-30))))) + 1 + 15;
    float scale = exp2(float(e - 15 - 9));
    if (uint(floor(m / scale + 0.5)) == 512u) {
        e += 1;
        scale *= 2.0;
    }
    uvec3 q = uvec3(floor(c / scale + 0.5));
    return q.r | (q.g << 9) | (q.b << 18) | (uint(e) << 27);
}

vec3 unpack_rgb9e5(uint v) {
    float scale = exp2(float(int(v >> 27) - 15 - 9));
    return vec3(uvec3(v, v >> 9, v >> 18) & 511u) * scale;
}

uvec4 pack_gbuffer(Surface s, bool unlit, uint lighting_id) {
    uvec4 g;
    g.x = packUnorm4x8(vec4(srgb_encode(clamp(s.base, 0.0, 1.0)), s.perceptual_roughness));
    g.y = pack_rgb9e5(s.emissive);
    g.z = packUnorm4x8(vec4(s.metallic, s.reflectance, s.occlusion.r, 0.0)) | (lighting_id << 24);
    uvec2 o = uvec2(round((octahedral_encode(s.n) * 0.5 + 0.5) * 32767.0));
    g.w = o.x | (o.y << 15) | (unlit ? 1u << 30 : 0u);
    return g;
}

Surface unpack_gbuffer(uvec4 g, out bool unlit) {
    Surface s;
    vec4 x = unpackUnorm4x8(g.x);
    s.base = srgb_decode(x.rgb);
    s.alpha = 1.0;
    s.perceptual_roughness = x.a;
    s.emissive = unpack_rgb9e5(g.y);
    vec4 z = unpackUnorm4x8(g.z);
    s.metallic = z.x;
    s.reflectance = z.y;
    s.occlusion = vec3(z.z);
    vec2 o = vec2(uvec2(g.w, g.w >> 15) & 32767u) / 32767.0;
    s.n = octahedral_decode(o * 2.0 - 1.0);
    unlit = (g.w & (1u << 30)) != 0u;
    // The G-buffer has no room for the specular tint.
    s.specular_tint = vec3(1.0);
    // The lights the mesh skips are in their own image beside the G-buffer.
    s.skipped_lights = uvec3(0u);
    return s;
}

uint gbuffer_lighting_id(uvec4 g) {
    return g.z >> 24;
}

// The material opted out of the view's fog.
bool gbuffer_fog_off(uvec4 g) {
    return (g.w & (1u << 31)) != 0u;
}
