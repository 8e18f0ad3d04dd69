#pragma once

// How far a decomposition strays from its solid, measured after the fact on
// the parts alone, so that callers can tell whether the threshold was met.

#include "rararerud_coacd/inner.hpp"

#include <tarquen_scene_descriptor/assets/mesh_data.hpp>

#include <vector>

namespace rararerud_coacd {

/// The largest distance to the mesh of a point of the parts' surfaces that
/// lies outside the mesh (by its winding number, so holes do not count as
/// outside), over the diagonal of the mesh's bounding box unless
/// `real_metric`. The points are a grid of 15 on every part triangle.
double concavity_reached(const tarquen_scene_descriptor::assets::MeshData& mesh,
                         const std::vector<ConvexMeshPart>& parts, bool real_metric);

}  // namespace rararerud_coacd
