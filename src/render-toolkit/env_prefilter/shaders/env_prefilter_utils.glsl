// Shared by the environment prefilter shaders: the uniform records, cube face
// directions, the tangent frame and low-discrepancy points.

const float PI = 3.141592653589793;

struct FaceUniforms {
    uint face_index;
    uint face_size;
    uint src_width;
    uint src_height;
};

// 32 bytes: uniform records are multiples of 16.
struct SpecularUniforms {
    uint face_index;
    uint face_size;
    float roughness;
    uint mip_level;
    uint src_face_size;
    uint _padding_a;
    uint _padding_b;
    uint _padding_c;
};

// Faces +X, -X, +Y, -Y, +Z, -Z; uv (0, 0) is the top left of a face.
vec3 face_uv_to_local(uint face, vec2 uv) {
    const vec2 s = 2.0 * uv - 1.0;
    switch (face) {
        case 0u: return vec3(1.0, -s.y, -s.x);
        case 1u: return vec3(-1.0, -s.y, s.x);
        case 2u: return vec3(s.x, 1.0, s.y);
        case 3u: return vec3(s.x, -1.0, -s.y);
        case 4u: return vec3(s.x, -s.y, 1.0);
        case 5u: return vec3(-s.x, -s.y, -1.0);
    }
    return vec3(0.0);
}

vec3 face_uv_to_direction(uint face, vec2 uv) {
    return normalize(face_uv_to_local(face, uv));
}

// Columns T, B, N: local z maps to the unit normal.
mat3 generateTBN(vec3 normal) {
    vec3 bitangent = vec3(0.0, 1.0, 0.0);
    const float n_dot_up = dot(normal, vec3(0.0, 1.0, 0.0));
    if (1.0 - abs(n_dot_up) <= 1e-7) bitangent = n_dot_up > 0.0 ? vec3(0.0, 0.0, 1.0) : vec3(0.0, 0.0, -1.0);
    const vec3 tangent = normalize(cross(bitangent, normal));
    bitangent = normalize(cross(normal, tangent));
    return mat3(tangent, bitangent, normal);
}

float radical_inverse_vdc(uint bits) {
    return float(bitfieldReverse(bits)) * 2.3283064365386963e-10;
}

vec2 hammersley_2d(uint i, uint n) {
    return vec2(float(i) / float(n), radical_inverse_vdc(i));
}

#ifdef COMPUTE_PATH
// Both convolutions read the whole intermediate cube and write one face of one level.
layout(local_size_x = 8, local_size_y = 8, local_size_z = 1) in;
layout(set = 0, binding = 0) uniform textureCube source_cube;
layout(set = 0, binding = 1) uniform sampler source_sampler;
layout(set = 0, binding = 2) uniform SpecularBlock { SpecularUniforms params; };
layout(set = 0, binding = 3, rgba16f) uniform writeonly image2D target_face;

const uint SAMPLE_COUNT = 256u;
#endif
