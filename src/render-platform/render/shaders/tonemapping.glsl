// The view's tone-mapping curves, chosen by one TONEMAP_METHOD_* define
// (none without one). Input and output are linear.

vec3 tonemap_reinhard(vec3 c) {
    return c / (1.0 + c);
}

vec3 tonemap_reinhard_luminance(vec3 c) {
    float l = dot(c, vec3(0.2126, 0.7152, 0.0722));
    return c * ((l / (1.0 + l)) / max(l, 1e-6));
}

// The fitted ACES curve: the input and output matrices of the reference
// transform around its rational fit.
vec3 tonemap_aces_fitted(vec3 c) {
    const mat3 input_matrix = mat3(0.59719, 0.07600, 0.02840, 0.35458, 0.90834, 0.13383, 0.04823, 0.01566, 0.83777);
    const mat3 output_matrix = mat3(1.60475, -0.10208, -0.00327, -0.53108, 1.10813, -0.07276, -0.07367, -0.00605, 1.07602);
    vec3 v = input_matrix * c;
    vec3 a = v * (v + 0.0245786) - 0.000090537;
    vec3 b = v * (0.983729 * v + 0.4329510) + 0.238081;
    return clamp(output_matrix * (a / b), 0.0, 1.0);
}

// AgX: a log2 encoding over 16.5 stops in the curve's inset primaries, its
// sigmoid as a polynomial fit, back to linear through the outset.
vec3 tonemap_agx(vec3 c) {
    const mat3 inset = mat3(0.842479062253094, 0.0423282422610123, 0.0423756549057051, 0.0784335999999992, 0.878468636469772,
                            0.0784336, 0.0792237451477643, 0.0791661274605434, 0.879142973793104);
    const mat3 outset = mat3(1.19687900512017, -0.0528968517574562, -0.0529716355144438, -0.0980208811401368, 1.15190312990417,
                             -0.0980434501171241, -0.0990297440797205, -0.0989611768448433, 1.15107367264116);
    const float min_ev = -12.47393, max_ev = 4.026069;
    vec3 v = inset * max(c, 0.0);
    v = clamp((log2(max(v, 1e-10)) - min_ev) / (max_ev - min_ev), 0.0, 1.0);
    vec3 v2 = v * v, v4 = v2 * v2;
    v = 15.5 * v4 * v2 - 40.14 * v4 * v + 31.96 * v4 - 6.868 * v2 * v + 0.4298 * v2 + 0.1191 * v - 0.00232;
    // The fit's output is display-encoded (a 2.2 power); back to linear.
    v = pow(clamp(outset * v, 0.0, 1.0), vec3(2.2));
    return v;
}

vec3 tonemap(vec3 c) {
#if defined(TONEMAP_METHOD_REINHARD)
    return tonemap_reinhard(c);
#elif defined(TONEMAP_METHOD_REINHARD_LUMINANCE)
    return tonemap_reinhard_luminance(c);
#elif defined(TONEMAP_METHOD_ACES_FITTED)
    return tonemap_aces_fitted(c);
#elif defined(TONEMAP_METHOD_AGX)
    return tonemap_agx(c);
#else
    return c;
#endif
}
