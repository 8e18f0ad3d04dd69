/*
 * Resolves a triangle's corner indices to positions and computes the axis-aligned box around a set
 * of points.
 */
#include "rararerud_mesh_cooking/toolkit/canonical_mesh.hpp"

#include <vorrik_utils/check.hpp>

namespace rararerud_mesh_cooking::toolkit {

std::array<Eigen::Vector3f, 3> CanonicalMesh::triangle(std::size_t t) const {
    const Triangle& corners = vorrik_utils::check::at(triangles, t);
    return {vorrik_utils::check::at(vertices, corners[0]), vorrik_utils::check::at(vertices, corners[1]),
            vorrik_utils::check::at(vertices, corners[2])};
}

// The first point seeds both corners, so points must not be empty; a single point gives a box of
// zero size.
phys_geom::aabb3::Aabb3 bounds_of(std::span<const Eigen::Vector3f> points) {
    phys_geom::aabb3::Aabb3 box{points.front(), points.front()};
    for (const Eigen::Vector3f& p : points) {
        box.min = box.min.cwiseMin(p);
        box.max = box.max.cwiseMax(p);
    }
    return box;
}

}  // namespace rararerud_mesh_cooking::toolkit
