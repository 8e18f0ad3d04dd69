#pragma once

// Materials and geometry. This build does not convert them yet: materials
// record nothing and geometry is left out with one warning.

#include "usd2tsd/graph.hpp"

#include <string_view>
#include <vector>

namespace usd2tsd::material {

void build_materials(const std::vector<tarquen_usd_scene::UsdMaterial>& materials, graph::SceneGraph& graph);

}  // namespace usd2tsd::material

namespace usd2tsd::geom {

void build_geoms(const std::vector<tarquen_usd_scene::UsdGeometry>& geometries, std::size_t material_count);

}  // namespace usd2tsd::geom
