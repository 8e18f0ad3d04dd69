/*
 * Grows a starting box until it also covers the transformed bounds of the chosen canonical meshes.
 */
#include "rararerud_mesh_cooking/pipeline/source.hpp"

#include <vorrik_utils/check.hpp>

namespace rararerud_mesh_cooking::pipeline::source {

// Only the stored box of each mesh is transformed, not its vertices, which keeps the cost
// independent of mesh size. An empty id list returns initial unchanged, and repeated ids do not
// alter the result.
phys_geom::aabb3::Aabb3 CanonicalMeshSet::source_bounds(std::span<const std::size_t> canonical_ids,
                                                        const std::optional<Eigen::Vector3f>& translation,
                                                        const std::optional<Eigen::Quaternionf>& rotation,
                                                        const std::optional<Eigen::Vector3f>& scale,
                                                        phys_geom::aabb3::Aabb3 initial) const {
    for (const std::size_t id : canonical_ids) {
        const auto box = vorrik_utils::check::at(meshes, id).bounds.transform_trs(translation, rotation, scale);
        initial.min = initial.min.cwiseMin(box.min);
        initial.max = initial.max.cwiseMax(box.max);
    }
    return initial;
}

}  // namespace rararerud_mesh_cooking::pipeline::source
