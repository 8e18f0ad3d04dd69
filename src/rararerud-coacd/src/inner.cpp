/*
 * Flattens a mesh into the double and int32 arrays the native library reads, runs the
 * decomposition and copies the outcome into parts that own their data. Indices are checked before
 * any corner is read, degenerate triangles are dropped, and the remaining arrays are lent to
 * coacd_decompose through a MeshRef. The local arrays must therefore stay alive and unchanged
 * until that call returns. Each native mesh is then checked and copied before the library's array
 * is freed.
 */
#include "rararerud_coacd/inner.hpp"

#include "rararerud_coacd/native.hpp"

#include <fmt/format.h>

namespace rararerud_coacd {

namespace {

// Triangles whose doubled area squared is below this carry no surface.
constexpr double kDegenerateCross2 = 1e-24;
// This is 2^31, one more than the largest std::int32_t.
constexpr std::uint64_t kFirstIndexBeyondI32 = 2147483648ull;
// Starts are multiples of 3, and this one is 3 * 715827882, so counting up meets it exactly. Its
// third corner, start + 2, is 2147483648, the first that does not fit.
constexpr std::uint64_t kLastGeneratedTriangleStart = 2147483646ull;

// Vertex i occupies entries 3i to 3i + 2. There is no bounds check here, so callers must have
// checked the index.
Eigen::Vector3d corner(const std::vector<double>& flat, std::uint64_t index) {
    return {flat[3 * index], flat[3 * index + 1], flat[3 * index + 2]};
}

// The cross product's length is twice the area, and comparing squares avoids a root. Right-angled
// legs of 1e-7 give 1e-28 and are dropped, legs of 1e-5 give 1e-20 and are kept. A repeated index
// gives zero and is dropped too.
void append_unless_degenerate(const std::vector<double>& flat, std::array<std::uint64_t, 3> t,
                              std::vector<std::int32_t>& indices) {
    const Eigen::Vector3d a = corner(flat, t[0]);
    const Eigen::Vector3d cross = (corner(flat, t[1]) - a).cross(corner(flat, t[2]) - a);
    if (cross.squaredNorm() < kDegenerateCross2) return;
    for (const std::uint64_t index : t) indices.push_back(static_cast<std::int32_t>(index));
}

// Frees the library's array on every way out.
struct OwnedMeshArray {
    NativeMeshArray array;
    ~OwnedMeshArray() { CoACD_freeMeshArray(array); }
};

// Makes a deep copy, so the part outlives the library's array. It relies on validate_output having
// refused null pointers with non-zero counts, and on OwnedMeshArray to free the array if a bad
// index throws here.
ConvexMeshPart to_part(const NativeMesh& mesh) {
    ConvexMeshPart part;
    part.vertices.reserve(mesh.vertices_count);
    for (std::uint64_t v = 0; v < mesh.vertices_count; ++v) {
        part.vertices.push_back({mesh.vertices_ptr[3 * v], mesh.vertices_ptr[3 * v + 1], mesh.vertices_ptr[3 * v + 2]});
    }
    part.triangles.reserve(mesh.triangles_count);
    for (std::uint64_t t = 0; t < mesh.triangles_count; ++t) {
        std::array<std::uint32_t, 3> triangle{};
        for (int k = 0; k < 3; ++k) {
            const std::int32_t index = mesh.triangles_ptr[3 * t + k];
            if (index < 0) throw CoACDError::invalid_output(fmt::format("CoACD returned negative index {}", index));
            if (static_cast<std::uint64_t>(index) >= mesh.vertices_count) {
                throw CoACDError::invalid_output(fmt::format("CoACD returned triangle index {} out of bounds for {} vertices",
                                                             index, mesh.vertices_count));
            }
            triangle[k] = static_cast<std::uint32_t>(index);
        }
        part.triangles.push_back(triangle);
    }
    return part;
}

}  // namespace

DecomposeResult decompose_convex(const tarquen_scene_descriptor::assets::MeshData& mesh, const CoACDConfig& config) {
    const std::size_t vertex_count = mesh.vertices.size();
    // Without an index list, every three consecutive vertices form a triangle, so 7 vertices would
    // leave one over.
    if (!mesh.triangles && vertex_count % 3 != 0) {
        throw CoACDError::invalid_input(fmt::format("non-indexed mesh vertex count ({}) is not a multiple of 3", vertex_count));
    }
    std::vector<double> vertices;
    vertices.reserve(vertex_count * 3);
    for (const Eigen::Vector3f& v : mesh.vertices) {
        for (int k = 0; k < 3; ++k) vertices.push_back(static_cast<double>(v[k]));
    }
    std::vector<std::int32_t> indices;
    if (mesh.triangles) {
        indices.reserve(mesh.triangles->size() * 3);
        for (const tarquen_scene_descriptor::assets::Triangle& t : *mesh.triangles) {
            // The whole triangle passes the i32 test before the bounds test starts. With 4
            // vertices, {5, 3000000000, 0} is thus reported for 3000000000, not for 5.
            for (const std::uint32_t index : t) {
                if (index >= kFirstIndexBeyondI32) {
                    throw CoACDError::invalid_input(fmt::format("triangle index {} does not fit into i32", index));
                }
            }
            for (const std::uint32_t index : t) {
                if (index >= vertex_count) {
                    throw CoACDError::invalid_input(
                        fmt::format("triangle index {} is out of bounds for {} vertices", index, vertex_count));
                }
            }
            // Vertices of dropped triangles stay in the array, so the kept indices need no
            // renumbering.
            append_unless_degenerate(vertices, {t[0], t[1], t[2]}, indices);
        }
    } else {
        for (std::uint64_t start = 0; start < vertex_count; start += 3) {
            if (start == kLastGeneratedTriangleStart) {
                throw CoACDError::invalid_input(
                    fmt::format("generated triangle index {} does not fit into i32", start + 2));
            }
            append_unless_degenerate(vertices, {start, start + 1, start + 2}, indices);
        }
    }
    if (indices.empty()) throw CoACDError::invalid_input("mesh has no valid triangles after filtering degenerate triangles");

    const MeshRef view = new_mesh_ref(vertices, indices);
    const auto started = std::chrono::steady_clock::now();
    // Ownership begins only once the call has returned. If it throws, there is no array for this
    // object to free.
    const OwnedMeshArray owned{coacd_decompose(view, config)};
    DecomposeResult result;
    // The time includes the config checks and any wait for COACD_MUTEX, but not the copying of
    // parts below.
    result.elapsed = std::chrono::steady_clock::now() - started;
    result.parts.reserve(owned.array.meshes_count);
    for (std::uint64_t i = 0; i < owned.array.meshes_count; ++i) result.parts.push_back(to_part(owned.array.meshes_ptr[i]));
    for (const ConvexMeshPart& part : result.parts) result.part_sizes.emplace_back(part.vertices.size(), part.triangles.size());
    result.input_vertex_count = vertex_count;
    // Counts triangles as they were given, including those dropped as degenerate.
    result.input_triangle_count = mesh.triangles ? mesh.triangles->size() : vertex_count / 3;
    result.part_count = result.parts.size();
    return result;
}

}  // namespace rararerud_coacd
