/*
 * Splits a canonical mesh into convex hulls with CoACD. The mesh is copied with its scale applied,
 * decomposed, checked against a hull budget and converted part by part into hull data. Failures of
 * the decomposition or conversion are logged and give an empty result instead of an exception, so
 * the caller has to provide another hull. A decomposition that misses the concavity threshold is
 * still returned, marked as such.
 */
#include "rararerud_mesh_cooking/toolkit/coacd.hpp"

#include <rararerud_coacd/concavity.hpp>
#include <vorrik_log/log.hpp>
#include <vorrik_utils/format.hpp>

namespace rararerud_mesh_cooking::toolkit {

namespace {

namespace vf = vorrik_utils::format;
using convex::ConvexHullData;
using tarquen_scene_descriptor::assets::MeshData;

// The decomposition reads positions and triangles only, so the copy carries
// no other attribute.
MeshData scaled_copy(const CanonicalMesh& mesh, const std::optional<Eigen::Vector3f>& scale) {
    MeshData shape;
    shape.vertices = mesh.vertices;
    shape.triangles = mesh.triangles;
    shape.name = mesh.name;
    // Scaling comes before decomposition, so the hulls and the concavity measurement are both in
    // scaled coordinates.
    return shape.transform({.scale = scale});
}

}  // namespace

// Narrows the coordinates to float and returns the error text instead of throwing when the hull
// data is rejected, which lets the caller log it with the mesh names.
std::variant<ConvexHullData, std::string> coacd_part_to_hull_data(const rararerud_coacd::ConvexMeshPart& part) {
    std::vector<Eigen::Vector3f> vertices;
    vertices.reserve(part.vertices.size());
    for (const auto& v : part.vertices) {
        vertices.emplace_back(static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2]));
    }
    std::vector<Triangle> triangles(part.triangles.begin(), part.triangles.end());
    try {
        return ConvexHullData::make(std::move(vertices), std::move(triangles));
    } catch (const convex::ConvexHullDataError& error) {
        return std::string(error.what());
    }
}

std::optional<DecomposedHulls> cook_convex_decomposition(
    std::size_t canonical_id, const CanonicalMesh& mesh, const std::optional<Eigen::Vector3f>& scale,
    const std::string& source_name, const tarquen_scene_descriptor::coacd::CoACDConfig& config, std::size_t hull_budget) {
    const std::string source = vf::quoted(source_name);
    const std::string submesh = vf::quoted(mesh.name);
    const MeshData copy = scaled_copy(mesh, scale);
    if (copy.vertices.size() >= kSlowDecompositionVertices) {
        vorrik_log::warn(kCoacdLogTarget,
                         "CoACD decomposition input for mesh asset {} submesh {} has {} vertices; this may take a "
                         "while, please wait",
                         source, submesh, copy.vertices.size());
    }
    rararerud_coacd::DecomposeResult result;
    try {
        result = rararerud_coacd::decompose_convex(copy, config);
    } catch (const rararerud_coacd::CoACDError& error) {
        vorrik_log::warn(kCoacdLogTarget, "CoACD decomposition failed for mesh asset {} submesh {} (mesh id {}): {}",
                         source, submesh, canonical_id, error.what());
        return std::nullopt;
    }
    // An empty part list is treated as a failure, so a returned result holds at least one hull.
    if (result.parts.empty()) {
        vorrik_log::warn(kCoacdLogTarget, "CoACD decomposition returned no convex parts for mesh asset {} submesh {}",
                         source, submesh);
        return std::nullopt;
    }
    // The result is all or nothing: with a budget of 16, 16 parts pass, while 17 discard the whole
    // decomposition instead of cutting it to 16.
    if (result.parts.size() > hull_budget) {
        vorrik_log::warn(kCoacdLogTarget,
                         "CoACD decomposition for mesh asset {} submesh {} produced {} parts, exceeding runtime budget "
                         "{}; using single-convex fallback",
                         source, submesh, result.parts.size(), hull_budget);
        return std::nullopt;
    }
    std::vector<ConvexHullData> hulls;
    hulls.reserve(result.parts.size());
    for (const rararerud_coacd::ConvexMeshPart& part : result.parts) {
        auto hull = coacd_part_to_hull_data(part);
        if (auto* failure = std::get_if<std::string>(&hull)) {
            vorrik_log::warn(kCoacdLogTarget, "CoACD output for mesh asset {} submesh {} cannot be converted: {}", source,
                             submesh, *failure);
            // One part that cannot be converted rejects them all, since leaving it out would leave
            // a gap in the collision shape.
            return std::nullopt;
        }
        hulls.push_back(std::move(std::get<ConvexHullData>(hull)));
    }
    // Measured on the same scaled copy that was decomposed and with the configured real_metric, so
    // that the value can be compared with config.threshold.
    const double concavity = rararerud_coacd::concavity_reached(copy, result.parts, config.real_metric);
    // A concavity equal to the threshold counts as met. Missing it does not reject the hulls; it
    // is logged and passed on in the result.
    const bool threshold_met = !(concavity > config.threshold);
    if (!threshold_met) {
        vorrik_log::warn(kCoacdLogTarget,
                         "CoACD decomposition for mesh asset {} submesh {} stopped at {} parts with concavity {} above "
                         "threshold {}",
                         source, submesh, result.parts.size(), vf::display_f64(concavity),
                         vf::display_f64(config.threshold));
    }
    return DecomposedHulls{std::move(hulls), concavity, threshold_met};
}

}  // namespace rararerud_mesh_cooking::toolkit
