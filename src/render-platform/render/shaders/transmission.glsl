// Transmission of the standard material: the view's opaque colour, copied
// before the blended meshes, seen through the surface. Needs view.glsl and
// pbr_shading.glsl.

layout(set = 3, binding = 3) uniform sampler2D opaque_color;

// The opaque colour (linear, exposed) `shift` pixels from the fragment.
vec3 opaque_behind(vec2 shift) {
    vec3 c = texture(opaque_color, (gl_FragCoord.xy + shift) / vec2(textureSize(opaque_color, 0))).rgb;
#ifdef SRGB_ENCODE
    c = srgb_decode(c);
#endif
    return c;
}

// Where the view ray, refracted into a slab of `thickness` along the
// normal by `ior`, leaves it, as a shift in pixels: a slab passes the ray
// on parallel, so what lies behind shows at the exit point.
vec2 refraction_shift(vec3 world_position, vec3 n, vec3 v, float ior, float thickness) {
    vec3 r = refract(-v, n, 1.0 / ior);
    float cos_inside = max(dot(-n, r), 1e-3);
    vec3 exit = world_position + r * (thickness / cos_inside);
    vec4 a = view.clip_from_world * vec4(world_position, 1.0);
    vec4 b = view.clip_from_world * vec4(exit, 1.0);
    // Clip y points up, pixel rows down.
    return (b.xy / b.w - a.xy / a.w) * 0.5 * view.viewport_size.xy * vec2(1.0, -1.0);
}

// A transmissive fragment of `draw`: its surface lit with the diffuse share
// it does not pass, plus what it passes of the opaque colour behind, tinted
// by its base colour (metals pass nothing). Specular transmission refracts,
// diffuse transmission passes the colour straight behind a thin surface.
vec4 shade_transmissive(DrawRecord draw, vec3 world_position, vec3 world_normal, vec2 uv, vec4 world_tangent, vec3 v) {
    Surface s = standard_surface(draw, world_normal, uv, world_tangent);
    float ior = draw.transmission.x, thickness = draw.transmission.y;
    float specular_share = draw.transmission.z, diffuse_share = draw.transmission.w;
    Surface kept = s;
    kept.base = mix(s.base * (1.0 - specular_share) * (1.0 - diffuse_share), s.base, s.metallic);
    vec3 color = surface_color(kept, world_position, v);
    vec3 passed = specular_share * opaque_behind(refraction_shift(world_position, s.n, v, ior, thickness)) +
                  (1.0 - specular_share) * diffuse_share * opaque_behind(vec2(0.0));
    color += passed * s.base * (1.0 - s.metallic);
    return vec4(target_encode(color), s.alpha);
}
