/*
 * Turns scene meshes and height fields into the renderer's Mesh. Both from_tsd_mesh overloads wrap
 * their source in a MeshParts and hand it to build, which copies the arrays and fills in normals,
 * uvs and, on request, tangents that the source lacks. hfield_mesh does not use build: it makes
 * its own triangles from the height grid, with corners that are not shared. Unusable input is
 * reported as RenderAssetsError, while failed tangent generation only costs the tangents.
 */
#include <zirivirid/io/render/tsd_mesh.hpp>

#include <zirivirid/io/render/error.hpp>

#include <vorrik_log/log.hpp>
#include <vorrik_utils/format.hpp>

#include <fmt/format.h>

#include <span>

namespace zirivirid::io::render {

namespace {

using render_platform::render::Mesh;
using tarquen_scene_descriptor::assets::Triangle;

// Borrowed views of a source mesh, so that build can serve two unrelated mesh types. It owns
// nothing and must not outlive the mesh it was made from.
struct MeshParts {
    std::span<const Eigen::Vector3f> vertices;
    std::span<const Triangle> triangles;
    const std::optional<std::vector<Eigen::Vector2f>>& texcoord;
    const std::optional<std::vector<Eigen::Vector3f>>& normal;
    const std::optional<std::vector<Eigen::Vector4f>>& tangents;
    const std::string& name;
};

// Sums the raw cross products of the triangles around each vertex, so a large face turns the
// normal more than a small one: a right triangle with legs 1 and 2 adds a vector of length 2, one
// with legs 1 and 1 adds length 1. Triangle indices must be below vertices.size().
std::vector<Eigen::Vector3f> area_weighted_normals(const MeshParts& parts) {
    std::vector<Eigen::Vector3f> normals(parts.vertices.size(), Eigen::Vector3f::Zero());
    for (const Triangle& t : parts.triangles) {
        const Eigen::Vector3f& a = parts.vertices[t[0]];
        // The cross product's length is twice the area: the weight.
        const Eigen::Vector3f n = (parts.vertices[t[1]] - a).cross(parts.vertices[t[2]] - a);
        for (std::uint32_t v : t) normals[v] += n;
    }
    // A vertex that no triangle uses, or whose contributions cancel out, has a zero sum and so no
    // direction; it gets +Z instead.
    for (Eigen::Vector3f& n : normals) n = n.squaredNorm() > 0.0f ? n.normalized() : Eigen::Vector3f::UnitZ();
    return normals;
}

Mesh build(const MeshParts& parts, bool use_normal_map) {
    // A MeshData without a triangle list arrives here as an empty list, so an absent and an empty
    // list are refused alike.
    if (parts.triangles.empty()) throw RenderAssetsError("canonical render mesh must have explicit triangles");
    Mesh mesh;
    mesh.positions.assign(parts.vertices.begin(), parts.vertices.end());
    mesh.indices.reserve(parts.triangles.size() * 3);
    for (const Triangle& t : parts.triangles) mesh.indices.insert(mesh.indices.end(), t.begin(), t.end());
    if (parts.texcoord) {
        mesh.uvs = *parts.texcoord;
    } else {
        // One zero uv per vertex keeps uvs the same length as positions.
        mesh.uvs.assign(parts.vertices.size(), Eigen::Vector2f::Zero());
    }
    mesh.normals = parts.normal ? *parts.normal : area_weighted_normals(parts);
    // Tangents from the source are kept even when use_normal_map is false. They are generated only
    // after positions, indices, uvs and normals are filled, because the generator is given the
    // finished mesh.
    if (parts.tangents) {
        mesh.tangents = *parts.tangents;
    } else if (use_normal_map) {
        try {
            render_platform::render::generate_tangents(mesh);
        } catch (const vorrik_utils::Error& failure) {
            vorrik_log::warn(kLogTarget, "tsd mesh {} tangent generating failed : {}, normal map may not work correctly.",
                             vorrik_utils::format::quoted(parts.name), failure.what());
            // Drops whatever the failed generator may have left behind, so the mesh goes out
            // without tangents instead of with half-written ones.
            mesh.tangents.reset();
        }
    }
    return mesh;
}

}  // namespace

Mesh from_tsd_mesh(const tarquen_scene_descriptor::assets::MeshData& mesh, bool use_normal_map) {
    static const std::vector<Triangle> none;
    // Temporaries in this braced list live until the end of the return statement, so the spans
    // stay valid while build reads them. They must not be kept beyond the call.
    return build({mesh.vertices, mesh.triangles.value_or(none), mesh.texcoord, mesh.normal, mesh.tangents, mesh.name},
                 use_normal_map);
}

Mesh from_tsd_mesh(const rararerud_mesh_cooking::toolkit::CanonicalMesh& mesh, bool use_normal_map) {
    return build({mesh.vertices, mesh.triangles, mesh.texcoord, mesh.normal, mesh.tangents, mesh.name}, use_normal_map);
}

// The triangle list is always set in the result, even if it is empty.
tarquen_scene_descriptor::assets::MeshData to_mesh_data(const rararerud_mesh_cooking::toolkit::CanonicalMesh& mesh) {
    tarquen_scene_descriptor::assets::MeshData data;
    data.vertices = mesh.vertices;
    data.triangles = mesh.triangles;
    data.texcoord = mesh.texcoord;
    data.normal = mesh.normal;
    data.tangents = mesh.tangents;
    data.name = mesh.name;
    return data;
}

// Builds a grid centred on the origin in x and y, with columns along x and rows along y. Too few
// heights throw, and surplus ones are ignored. Each cell becomes two triangles with six corners of
// their own, so 3 x 3 samples give 4 cells and 24 vertices.
Mesh hfield_mesh(const rararerud_core::model::hfield::HField& hfield) {
    const std::uint64_t nrow = hfield.nrow, ncol = hfield.ncol;
    if (hfield.heights.size() < nrow * ncol) {
        throw RenderAssetsError(fmt::format("height field {} has {} heights for {} x {} samples",
                                            vorrik_utils::format::quoted(hfield.name.value_or("")),
                                            hfield.heights.size(), nrow, ncol));
    }
    const auto [dx, dy] = hfield.cell_size;
    // Heights are stored row by row. With ncol = 3 and dx = 2, columns 0, 1 and 2 land at x = -2,
    // 0 and 2.
    const auto corner = [&](std::uint64_t i, std::uint64_t j) {
        return Eigen::Vector3f(static_cast<float>(j) * dx - static_cast<float>(ncol - 1) * dx / 2.0f,
                               static_cast<float>(i) * dy - static_cast<float>(nrow - 1) * dy / 2.0f,
                               hfield.heights[i * ncol + j]);
    };
    // The uv follows distance and not grid size: it grows by one for every two length units from
    // sample (0, 0). With dx = 2, column 3 gets u = 3.
    const auto uv = [&](std::uint64_t i, std::uint64_t j) {
        return Eigen::Vector2f(static_cast<float>(j) * dx / 2.0f, static_cast<float>(i) * dy / 2.0f);
    };
    Mesh mesh;
    // The counts are unsigned, so nrow - 1 would wrap round for an empty field. The loops below
    // test r + 1 < nrow for the same reason, and a field with a single row or column gives an
    // empty mesh.
    const std::uint64_t cells = nrow < 2 || ncol < 2 ? 0 : (nrow - 1) * (ncol - 1);
    mesh.positions.reserve(cells * 6);
    mesh.normals.reserve(cells * 6);
    mesh.uvs.reserve(cells * 6);
    mesh.indices.reserve(cells * 6);
    // The index is pushed before its position, so it equals the slot that the position is about to
    // fill. All three corners take the face normal, which gives flat shading.
    const auto add_triangle = [&](std::array<std::pair<std::uint64_t, std::uint64_t>, 3> at) {
        std::array<Eigen::Vector3f, 3> p;
        for (std::size_t k = 0; k < 3; ++k) p[k] = corner(at[k].first, at[k].second);
        const Eigen::Vector3f n = (p[1] - p[0]).cross(p[2] - p[0]).normalized();
        for (std::size_t k = 0; k < 3; ++k) {
            mesh.indices.push_back(static_cast<std::uint32_t>(mesh.positions.size()));
            mesh.positions.push_back(p[k]);
            mesh.normals.push_back(n);
            mesh.uvs.push_back(uv(at[k].first, at[k].second));
        }
    };
    for (std::uint64_t r = 0; r + 1 < nrow; ++r) {
        for (std::uint64_t c = 0; c + 1 < ncol; ++c) {
            // The cell is split along the diagonal from (r, c + 1) to (r + 1, c). Both triangles
            // run counter-clockwise seen from +Z, so with positive cell sizes their normals point
            // upwards.
            add_triangle({{{r, c}, {r, c + 1}, {r + 1, c}}});
            add_triangle({{{r, c + 1}, {r + 1, c + 1}, {r + 1, c}}});
        }
    }
    return mesh;
}

}  // namespace zirivirid::io::render
