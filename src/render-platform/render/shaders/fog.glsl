// The view's distance fog (view.fog_*), over lit and unlit meshes and the
// skybox alike. Needs view.glsl.
#ifndef FOG_GLSL
#define FOG_GLSL

// The share of the fog's colour over what lies `distance` away: linear from
// start to end (a step at start where they meet), or 1 - exp(-density *
// distance). The renderer writes only sound values: end >= start, density >= 0.
float fog_amount(float distance) {
    float kind = view.fog_falloff.x;
    if (kind == 1.0) {
        float start = view.fog_falloff.y, end = view.fog_falloff.z;
        float amount = end > start ? clamp((distance - start) / (end - start), 0.0, 1.0) : step(start, distance);
        return amount * view.fog_color.a;
    }
    if (kind == 2.0) return (1.0 - exp(-view.fog_falloff.y * distance)) * view.fog_color.a;
    return 0.0;
}

// The fog's colour seen along `ray` (unit, from the camera): towards a
// directional light it leans to the inscattering colour (its alpha the
// strength), tinted by the light's own colour, as pow(cos, exponent).
vec3 fog_color(vec3 ray) {
    vec3 color = view.fog_color.rgb;
    for (uint i = 0u; i < view.light_counts.x; ++i) {
        vec3 illuminance = view.directional[i].illuminance.rgb;
        vec3 hue = illuminance / max(max(illuminance.r, max(illuminance.g, illuminance.b)), 1e-20);
        float cosine = dot(ray, view.directional[i].direction_to_light.xyz);
        if (cosine <= 0.0) continue;
        float towards = pow(cosine, view.fog_falloff.w);
        color = mix(color, view.fog_directional_light.rgb * hue, clamp(towards * view.fog_directional_light.a, 0.0, 1.0));
    }
    return color;
}

// `color` (exposed, linear) seen through the fog along `ray`, `distance` away.
vec3 apply_fog(vec3 color, vec3 ray, float distance) {
    if (view.fog_falloff.x == 0.0) return color;
    return mix(color, fog_color(ray), fog_amount(distance));
}

// `color` at `world_position` seen through the fog from the camera.
vec3 view_fog(vec3 color, vec3 world_position) {
    vec3 offset = world_position - view.camera_position_exposure.xyz;
    float distance = length(offset);
    return apply_fog(color, offset / max(distance, 1e-20), distance);
}

#endif
