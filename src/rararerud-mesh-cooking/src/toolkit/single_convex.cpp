/*
 * Turns a canonical mesh into one convex hull, and into the hull of its axis-aligned box when the
 * vertices are too many, too flat, not finite or refused by the hull builder. The scale is
 * multiplied into the vertices before any bounds are taken, so the extent limits act on the scaled
 * size. Both paths run through the same two wrappers, which turn the libraries' exceptions into
 * strings. A caller therefore gets a hull, a box fallback or a failure text as alternatives of one
 * variant.
 */
#include "rararerud_mesh_cooking/toolkit/single_convex.hpp"

#include <vorrik_log/log.hpp>
#include <vorrik_utils/format.hpp>

#include <fmt/format.h>

#include <algorithm>

namespace rararerud_mesh_cooking::toolkit {

namespace {

constexpr std::string_view kTarget = "rararerud_mesh_cooking::toolkit::single_convex";
namespace pc = phys_geom::convex_hull;
namespace vf = vorrik_utils::format;

std::vector<Eigen::Vector3f> scaled_vertices(const CanonicalMesh& mesh, const std::optional<Eigen::Vector3f>& scale) {
    const Eigen::Vector3f factor = scale.value_or(Eigen::Vector3f::Ones());
    std::vector<Eigen::Vector3f> out;
    out.reserve(mesh.vertices.size());
    for (const Eigen::Vector3f& v : mesh.vertices) out.push_back(v.cwiseProduct(factor));
    return out;
}

bool all_finite(const std::vector<Eigen::Vector3f>& points) {
    return std::all_of(points.begin(), points.end(), [](const Eigen::Vector3f& p) { return p.allFinite(); });
}

// The box can fail too, for instance on an empty mesh or a NaN vertex; its text then becomes the
// final failure, as there is nothing further to fall back to.
SingleConvexResult box_path(const CanonicalMesh& mesh, const std::optional<Eigen::Vector3f>& scale) {
    auto box = build_aabb_convex_hull_data(mesh, scale);
    if (auto* data = std::get_if<convex::ConvexHullData>(&box)) return AabbFallback{std::move(*data)};
    return Failed{std::move(std::get<std::string>(box))};
}

}  // namespace

std::variant<pc::ConvexMeshResult, std::string> build_convex_mesh(std::span<const Eigen::Vector3f> points) {
    try {
        return pc::build_convex_mesh(points, false);
    } catch (const pc::ConvexHullConstructError& e) {
        return fmt::format("convex hull construction failed: {}", e.what());
    }
}

// Takes the mesh by value so that its vertices can be moved out; the indices are read in threes,
// so 12 indices give 4 triangles.
std::variant<convex::ConvexHullData, std::string> convex_mesh_to_hull_data(pc::ConvexMesh mesh) {
    std::vector<Triangle> triangles;
    triangles.reserve(mesh.indices.size() / 3);
    for (std::size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
        triangles.push_back({mesh.indices[i], mesh.indices[i + 1], mesh.indices[i + 2]});
    }
    try {
        return convex::ConvexHullData::make(std::move(mesh.vertices), std::move(triangles));
    } catch (const convex::ConvexHullDataError& e) {
        return std::string(e.what());
    }
}

std::variant<convex::ConvexHullData, std::string> build_aabb_convex_hull_data(const CanonicalMesh& mesh,
                                                                              const std::optional<Eigen::Vector3f>& scale) {
    const std::string invalid = fmt::format("mesh {} has invalid bounds", vf::quoted(mesh.name));
    if (mesh.vertices.empty()) return invalid;
    const std::vector<Eigen::Vector3f> vertices = scaled_vertices(mesh, scale);
    if (!all_finite(vertices)) return invalid;
    auto [min, max] = bounds_of(vertices);
    // Widens a flat axis symmetrically about its centre, so that a square lying in z = 0 gets a
    // thin box reaching equally far to both sides. Axes that are thick enough keep their exact
    // bounds.
    for (int axis = 0; axis < 3; ++axis) {
        if (max[axis] - min[axis] < kMinHullExtent) {
            const float centre = (min[axis] + max[axis]) * 0.5f;
            min[axis] = centre - kAabbHalfPadding;
            max[axis] = centre + kAabbHalfPadding;
        }
    }
    const Eigen::Vector3f extent = max - min;
    // Finite vertices don't guarantee a usable box: bounds of -3e38 and 3e38 overflow the extent
    // to infinity, and far from the origin a small padding is rounded away, leaving an extent of
    // zero.
    if (!min.allFinite() || !max.allFinite() || !extent.allFinite() || !(extent.array() > 0.0f).all()) return invalid;

    std::array<Eigen::Vector3f, 8> corners;
    for (int i = 0; i < 8; ++i) {
        // The three low bits of i pick max or min for x, y and z: i = 5, binary 101, gives (max x,
        // min y, max z).
        corners[i] = {(i & 1) ? max.x() : min.x(), (i & 2) ? max.y() : min.y(), (i & 4) ? max.z() : min.z()};
    }
    auto built = build_convex_mesh(corners);
    if (auto* failure = std::get_if<std::string>(&built)) return std::move(*failure);
    auto& result = std::get<pc::ConvexMeshResult>(built);
    // Stricter than build_single_convex_hull: a state other than success ends the fallback here,
    // while there it only logs a warning.
    if (result.state != pc::ConvexHullConstructState::Success) {
        return fmt::format("AABB convex hull fallback for mesh {} produced non-success state: {}", vf::quoted(mesh.name),
                           qchull::algo::quick_hull::to_string(result.state));
    }
    return convex_mesh_to_hull_data(std::move(result.mesh));
}

SingleConvexResult build_single_convex_hull(const CanonicalMesh& mesh, const std::optional<Eigen::Vector3f>& scale) {
    const std::size_t n = mesh.vertices.size();
    // Tested before the vertices are copied and scaled; a mesh with exactly the limit still gets
    // its own hull.
    if (n > kSingleConvexVertexLimit) {
        vorrik_log::warn(kTarget, "mesh {} has {} vertices; using AABB convex hull fallback", vf::quoted(mesh.name), n);
        return box_path(mesh, scale);
    }
    const std::vector<Eigen::Vector3f> vertices = scaled_vertices(mesh, scale);
    bool degenerate = n == 0;
    if (!degenerate) {
        const auto [min, max] = bounds_of(vertices);
        const Eigen::Vector3f extent = max - min;
        // The finiteness tests are needed beside the extent test, because a comparison with NaN is
        // false and would let such a mesh through.
        degenerate = !all_finite(vertices) || !extent.allFinite() || (extent.array() <= kMinHullExtent).any();
    }
    if (degenerate) {
        vorrik_log::warn(kTarget, "mesh {} has degenerate bounds; using AABB convex hull fallback", vf::quoted(mesh.name));
        return box_path(mesh, scale);
    }
    auto built = build_convex_mesh(vertices);
    if (auto* failure = std::get_if<std::string>(&built)) {
        vorrik_log::warn(kTarget, "failed to build convex hull for mesh {}, error = {}; using AABB convex hull fallback",
                         vf::quoted(mesh.name), *failure);
        return box_path(mesh, scale);
    }
    auto& result = std::get<pc::ConvexMeshResult>(built);
    if (result.state != pc::ConvexHullConstructState::Success) {
        vorrik_log::warn(kTarget, "single-convex for mesh {} state: {}", vf::quoted(mesh.name),
                         qchull::algo::quick_hull::to_string(result.state));
    }
    // From here on there is no box fallback: a hull that was built but that ConvexHullData refuses
    // is reported as Failed.
    auto hull = convex_mesh_to_hull_data(std::move(result.mesh));
    if (auto* data = std::get_if<convex::ConvexHullData>(&hull)) return Hull{std::move(*data)};
    return Failed{std::move(std::get<std::string>(hull))};
}

}  // namespace rararerud_mesh_cooking::toolkit
