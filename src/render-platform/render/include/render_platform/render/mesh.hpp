#pragma once

// Triangle meshes, kept in `Assets<Mesh>` and drawn by entities holding a
// `Mesh3d`. Every vertex has a position, a normal and a UV; tangents
// (xyz and the bitangent sign in w) are optional and made by
// `generate_tangents` when a normal map needs them. Triangles are
// counter-clockwise seen from their front.

#include <render_platform/app/handle.hpp>
#include <render_platform/app/transform.hpp>
#include <render_platform/app/visibility.hpp>

#include <Eigen/Core>

#include <cstdint>
#include <optional>
#include <vector>

namespace render_platform::render {

struct Mesh {
    std::vector<Eigen::Vector3f> positions;
    std::vector<Eigen::Vector3f> normals;
    std::vector<Eigen::Vector2f> uvs;
    std::optional<std::vector<Eigen::Vector4f>> tangents;
    std::vector<std::uint32_t> indices;

    /// A `vorrik_utils::Error` naming the attribute whose length differs
    /// from the positions', or the first index out of range.
    void validate() const;

    /// A box centred at the origin, four vertices per face.
    static Mesh cuboid(float x_length, float y_length, float z_length);
    /// A sphere centred at the origin; u runs with longitude (east from +X
    /// towards -Z), v from the north pole (+Y) to the south pole.
    static Mesh uv_sphere(float radius, std::uint32_t sectors, std::uint32_t stacks);
    /// A square in the XZ plane facing +Y; u along +X, v along +Z.
    static Mesh plane(float size);
    /// A rectangle of `x_size` by `z_size`, otherwise as the square.
    static Mesh plane(float x_size, float z_size);
    /// The icosahedron with every triangle split in four `subdivisions`
    /// times, pushed onto the sphere; UVs as `uv_sphere`'s.
    static Mesh icosphere(float radius, std::uint32_t subdivisions);
    /// Axis along +Y: a cylinder of half length `half_length` capped by two
    /// hemispheres, `longitudes` segments round, `latitudes` rings from pole
    /// to pole (half in each hemisphere); v runs from the top pole to the
    /// bottom one in proportion to the arc length.
    static Mesh capsule(float radius, float half_length, std::uint32_t longitudes, std::uint32_t latitudes);
    /// Axis along +Y, centred, one height segment, with both caps.
    static Mesh cylinder(float radius, float half_height, std::uint32_t resolution);
};

/// Fills `mesh.tangents`. Per triangle, the tangent and bitangent solve
/// dP = T du + B dv over its two edges; each vertex sums the tangents and
/// bitangents of its triangles weighted by the triangle's angle at that
/// vertex, so splitting a face into more triangles changes nothing. The sum
/// is made orthogonal to the vertex normal (Gram-Schmidt) and w is the sign
/// of (N x T) . B, -1 where the UVs are mirrored. A vertex whose triangles
/// have no usable UV gradient gets any unit vector perpendicular to its
/// normal. A `vorrik_utils::Error` when the mesh is invalid.
void generate_tangents(Mesh& mesh);

/// The mesh an entity draws.
struct Mesh3d {
    using Required = app::Requires<app::Transform, app::Visibility>;
    app::Handle<Mesh> mesh;
};

}  // namespace render_platform::render
