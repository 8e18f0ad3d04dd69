// The per-view (std140) and per-draw (std430) records of the forward pass.

struct DirectionalLight {
    vec4 direction_to_light;  // xyz
    vec4 illuminance;         // rgb: colour times lux
};

struct PointLight {
    vec4 position_range;     // xyz, w: range
    vec4 intensity;          // rgb: colour times candela
    vec4 spot_direction;     // xyz: where a spot light shines; w: 1 for a spot light
    vec4 spot_scale_offset;  // x, y: cone falloff, clamp(cos * x + y)
};

layout(set = 0, binding = 0) uniform ViewUniform {
    mat4 clip_from_world;
    vec4 camera_position_exposure;  // xyz, w: exposure
    vec4 ambient;                   // rgb: colour times brightness
    vec4 viewport_size;             // xy: pixels
    vec4 view_back;                 // xyz: towards an orthographic camera; w: 1 when orthographic
    uvec4 light_counts;             // x: directional, y: point and spot
    DirectionalLight directional[4];
    PointLight points[64];
    // The environment map light: x its intensity (0 without one), y the
    // specular cube's last level, which is perceptual roughness 1.
    vec4 environment;
    mat4 environment_from_world;
    // Distance fog (fog.glsl): its linear colour, alpha its strength; the
    // directional lights' inscattering colour, alpha its strength; x the
    // fall-off (0 none, 1 linear, 2 exponential), y, z start and end or y
    // the density, w the inscattering exponent.
    vec4 fog_color;
    vec4 fog_directional_light;
    vec4 fog_falloff;
    // x: the level-of-detail bias of the material's texture samples (`MipBias`).
    vec4 material;
} view;

// Full-screen passes define VIEW_ONLY: they draw no mesh, and their set 1 is their own.
#ifndef VIEW_ONLY
// One record per drawn mesh, indexed by the instance: meshes sharing a
// pipeline, a mesh and a material set are drawn as one instanced draw.
struct DrawRecord {
    mat4 world_from_local;
    mat4 normal_from_local;  // inverse transpose of the upper 3 x 3
    vec4 base_color;
    vec4 emissive;
    vec4 params;  // metallic, perceptual roughness, reflectance, alpha cutoff
    vec4 uv_row0;
    vec4 uv_row1;
    mat4 previous_world_from_local;  // where the mesh was in the previous frame, for motion vectors
    vec4 specular_tint;  // rgb: multiplies a dielectric's specular reflectance
    float normal_map_y;  // -1 flips the normal map's green channel, else 1
    float depth_scale;   // multiplies clip z: the depth bias (reverse Z, nearer is larger)
    vec2 unused;
    vec4 transmission;   // ior, thickness, specular and diffuse transmission
    // Bits of the view's lights that do not share the mesh's render layers:
    // x directional, y point and spot 0 to 31, z 32 to 63.
    uvec4 skipped_lights;
};

layout(std430, set = 1, binding = 0) readonly buffer DrawRecords {
    DrawRecord records[];
} draws;

// The material's texture coordinates of a vertex. Applied per vertex: a
// fragment reads the record only for its covered pixels, not for the helper
// pixels that complete a 2 x 2 quad at a triangle's edge, so coordinates
// made per fragment would break the quad's derivatives along every edge and
// sample a coarse level there.
vec2 material_uv(DrawRecord draw, vec2 mesh_uv) {
    vec3 uv3 = vec3(mesh_uv, 1.0);
    return vec2(dot(draw.uv_row0.xyz, uv3), dot(draw.uv_row1.xyz, uv3));
}
#endif
