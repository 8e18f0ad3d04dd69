/*
 * Turns one canonical mesh into a list of convex hulls, or into nullopt when the decomposition
 * gives nothing usable. The mesh is copied with the optional scale applied, decompose_convex
 * splits the copy, and each part is then converted to hull data. The result is all or nothing: a
 * CoACDError, an empty result, too many parts or one part that cannot be converted logs a warning
 * and drops the whole mesh, so the caller never receives a partial set of hulls.
 */
#include "rararerud_coacd/cook.hpp"

#include <vorrik_log/log.hpp>
#include <vorrik_utils/format.hpp>

namespace rararerud_coacd {

namespace {

namespace vf = vorrik_utils::format;
using rararerud_mesh_cooking::convex::ConvexHullData;

// The decomposition reads positions and triangles only, so the copy carries
// no other attribute.
common_compiler::MeshData scaled_copy(const rararerud_mesh_cooking::toolkit::CanonicalMesh& mesh,
                                      const std::optional<Eigen::Vector3f>& scale) {
    common_compiler::MeshData copy;
    copy.vertices = mesh.vertices;
    // The scale is baked into the positions before the split, so the hulls come back already
    // scaled: with (2, 1, 1) the vertex (1, 3, 0) becomes (2, 3, 0).
    if (scale) {
        for (Eigen::Vector3f& v : copy.vertices) v = v.cwiseProduct(*scale);
    }
    copy.triangles = mesh.triangles;
    copy.name = mesh.name;
    return copy;
}

}  // namespace

// Reports a rejected hull as text instead of throwing, which lets the caller add the asset and
// submesh names. Only ConvexHullDataError is turned into text; other exceptions pass through.
std::variant<ConvexHullData, std::string> coacd_part_to_hull_data(const ConvexMeshPart& part) {
    std::vector<Eigen::Vector3f> vertices;
    vertices.reserve(part.vertices.size());
    for (const auto& v : part.vertices) {
        vertices.emplace_back(static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2]));
    }
    std::vector<common_compiler::Triangle> triangles(part.triangles.begin(), part.triangles.end());
    try {
        return ConvexHullData::make(std::move(vertices), std::move(triangles));
    } catch (const rararerud_mesh_cooking::convex::ConvexHullDataError& error) {
        return std::string(error.what());
    }
}

std::optional<std::vector<ConvexHullData>> cook_convex_decomposition(
    std::size_t canonical_index, const rararerud_mesh_cooking::toolkit::CanonicalMesh& mesh,
    const std::optional<Eigen::Vector3f>& scale, std::string_view source_name, const CoACDConfig& config,
    std::size_t max_hulls) {
    const std::string source = vf::quoted(source_name);
    const std::string submesh = vf::quoted(mesh.name);
    const common_compiler::MeshData copy = scaled_copy(mesh, scale);
    // Logged before the call, since decompose_convex returns only when the whole split is
    // finished.
    if (copy.vertices.size() >= kSlowDecompositionVertices) {
        vorrik_log::warn(kCookLogTarget,
                         "CoACD decomposition input for mesh asset {} submesh {} has {} vertices; this may take a "
                         "while, please wait",
                         source, submesh, copy.vertices.size());
    }
    DecomposeResult result;
    try {
        result = decompose_convex(copy, config);
    } catch (const CoACDError& error) {
        vorrik_log::warn(kCookLogTarget, "CoACD decomposition failed for mesh asset {} submesh {} (mesh id {}): {}", source,
                         submesh, canonical_index, error.what());
        return std::nullopt;
    }
    if (result.parts.empty()) {
        vorrik_log::warn(kCookLogTarget, "CoACD decomposition returned no convex parts for mesh asset {} submesh {}", source,
                         submesh);
        return std::nullopt;
    }
    // The budget is inclusive: with max_hulls at 8, eight parts pass and nine are refused. It is
    // checked before conversion, so no hull is built for a result that will be dropped.
    if (result.parts.size() > max_hulls) {
        vorrik_log::warn(kCookLogTarget,
                         "CoACD decomposition for mesh asset {} submesh {} produced {} parts, exceeding runtime budget "
                         "{}; using single-convex fallback",
                         source, submesh, result.parts.size(), max_hulls);
        return std::nullopt;
    }
    std::vector<ConvexHullData> hulls;
    hulls.reserve(result.parts.size());
    for (const ConvexMeshPart& part : result.parts) {
        auto hull = coacd_part_to_hull_data(part);
        if (auto* failure = std::get_if<std::string>(&hull)) {
            vorrik_log::warn(kCookLogTarget, "CoACD output for mesh asset {} submesh {} cannot be converted: {}", source,
                             submesh, *failure);
            return std::nullopt;
        }
        hulls.push_back(std::move(std::get<ConvexHullData>(hull)));
    }
    return hulls;
}

}  // namespace rararerud_coacd
