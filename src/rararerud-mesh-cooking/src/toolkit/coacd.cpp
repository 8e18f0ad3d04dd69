#include "rararerud_mesh_cooking/toolkit/coacd.hpp"

#include <vorrik_log/log.hpp>
#include <vorrik_utils/format.hpp>

namespace rararerud_mesh_cooking::toolkit {

std::optional<std::vector<convex::ConvexHullData>> cook_convex_decomposition(
    std::size_t canonical_id, const CanonicalMesh& mesh, const std::optional<Eigen::Vector3f>&,
    const std::string& source_name, const tarquen_scene_descriptor::coacd::CoACDConfig&, std::size_t) {
    namespace vf = vorrik_utils::format;
    vorrik_log::warn("rararerud_mesh_cooking::toolkit::coacd",
                     "CoACD decomposition failed for mesh asset {} submesh {} (mesh id {}): {}", vf::quoted(source_name),
                     vf::quoted(mesh.name), canonical_id, "convex decomposition is not available in this build");
    return std::nullopt;
}

}  // namespace rararerud_mesh_cooking::toolkit
