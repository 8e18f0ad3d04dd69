/*
 * Logs one warning with the numbers of geometry and material prims left out, or nothing when both
 * are zero, and has a material step that leaves the graph as it is.
 */
#include "usd2tsd/geometry.hpp"

#include <vorrik_log/log.hpp>

namespace usd2tsd::material {

void build_materials(const std::vector<tarquen_usd_scene::UsdMaterial>&, graph::SceneGraph&) {}

}  // namespace usd2tsd::material

namespace usd2tsd::geom {

void build_geoms(const std::vector<tarquen_usd_scene::UsdGeometry>& geometries, std::size_t material_count) {
    if (geometries.empty() && material_count == 0) return;
    vorrik_log::warn("usd2tsd",
                     "USD geometry and materials are not converted by this build yet: {} geometry prims, {} material "
                     "prims left out",
                     geometries.size(), material_count);
}

}  // namespace usd2tsd::geom
