// GGX reflections sampled from the visible normals, bounded to the
// directions that can leave the surface, with the matching pdf of the
// reflected direction; isotropic roughness a (squared perceptual roughness).

// A basis whose third axis is the unit vector n, without a branch on a
// near-axis n.
void orthonormal_basis(vec3 n, out vec3 b1, out vec3 b2) {
    float s = n.z >= 0.0 ? 1.0 : -1.0;
    float a = -1.0 / (s + n.z);
    float b = n.x * n.y * a;
    b1 = vec3(1.0 + s * n.x * n.x * a, s * b, -s * n.x);
    b2 = vec3(b, s + n.y * n.y * a, -n.y);
}

float ggx_distribution(float n_dot_h, float a) {
    float a2 = a * a;
    float d = n_dot_h * n_dot_h * (a2 - 1.0) + 1.0;
    return a2 / (PI * d * d);
}

float bounded_vndf_k(vec3 vt, float a) {
    float s = 1.0 + length(vt.xy);
    float a2 = a * a;
    float s2 = s * s;
    return (1.0 - a2) * s2 / (s2 + a2 * vt.z * vt.z);
}

// A microfacet normal (tangent space) for the view vt (tangent space) and
// random numbers u.
vec3 sample_bounded_vndf(vec3 vt, float a, vec2 u) {
    vec3 v = normalize(vec3(vt.xy * a, vt.z));
    float b = vt.z > 0.0 ? bounded_vndf_k(vt, a) * v.z : v.z;
    float phi = 2.0 * PI * u.x;
    float z = (1.0 - u.y) * (1.0 + b) - b;
    float sin_theta = sqrt(clamp(1.0 - z * z, 0.0, 1.0));
    vec3 m = vec3(sin_theta * cos(phi), sin_theta * sin(phi), z) + v;
    return normalize(vec3(m.xy * a, m.z));
}

// The pdf of the reflected direction whose half vector makes n_dot_h with the normal.
float bounded_vndf_pdf(vec3 vt, float n_dot_h, float a) {
    float ndf = ggx_distribution(n_dot_h, a);
    vec2 ai = a * vt.xy;
    float len2 = dot(ai, ai);
    float t = sqrt(len2 + vt.z * vt.z);
    if (vt.z >= 0.0) return ndf / (2.0 * (bounded_vndf_k(vt, a) * vt.z + t));
    return ndf * (t - vt.z) / (2.0 * len2);
}

// A reflected world direction about a GGX microfacet of the normal n seen from v.
vec3 sample_ggx_reflection(vec3 n, vec3 v, float a, vec2 u) {
    vec3 b1, b2;
    orthonormal_basis(n, b1, b2);
    vec3 vt = vec3(dot(v, b1), dot(v, b2), dot(v, n));
    vec3 mt = sample_bounded_vndf(vt, a, u);
    vec3 m = b1 * mt.x + b2 * mt.y + n * mt.z;
    return reflect(-v, m);
}

vec3 to_basis(vec3 n, vec3 v) {
    vec3 b1, b2;
    orthonormal_basis(n, b1, b2);
    return vec3(dot(v, b1), dot(v, b2), dot(v, n));
}
