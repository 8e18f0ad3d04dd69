/*
 * Turns raw hull vertices and triangles into a ConvexHullData, or throws a ConvexHullDataError
 * whose kind tells which check failed.
 */
#include "rararerud_mesh_cooking/convex.hpp"

#include <fmt/format.h>

#include <limits>

namespace rararerud_mesh_cooking::convex {

ConvexHullData ConvexHullData::make(std::vector<Eigen::Vector3f> vertices,
                                    std::vector<toolkit::Triangle> triangles) {
    using Kind = ConvexHullDataError::Kind;
    if (vertices.empty()) throw ConvexHullDataError(Kind::NoHullVertices, "convex hull must contain at least one vertex");
    if (triangles.empty()) {
        throw ConvexHullDataError(Kind::NoHullTriangles, "convex hull must contain at least one triangle");
    }
    // An index equal to the vertex count is already out of range: with 4 vertices, 0 to 3 pass and
    // 4 throws.
    for (std::size_t t = 0; t < triangles.size(); ++t) {
        for (const std::uint32_t index : triangles[t]) {
            if (index >= vertices.size()) {
                throw ConvexHullDataError(Kind::HullIndexOutOfRange,
                                          fmt::format("convex hull triangle {} references vertex {}, but vertex count is {}",
                                                      t, index, vertices.size()));
            }
        }
    }
    // The box starts inverted, so the first vertex replaces both corners. Vertices are not empty
    // here, so the inversion cannot survive the loop.
    phys_geom::aabb3::Aabb3 bound{Eigen::Vector3f::Constant(std::numeric_limits<float>::max()),
                                  Eigen::Vector3f::Constant(-std::numeric_limits<float>::max())};
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        // Tested before the vertex widens the box, which keeps NaN and infinity out of the bound.
        if (!vertices[i].allFinite()) {
            throw ConvexHullDataError(Kind::NonFiniteHullVertex,
                                      fmt::format("convex hull vertex {} contains non-finite coordinates", i));
        }
        bound.min = bound.min.cwiseMin(vertices[i]);
        bound.max = bound.max.cwiseMax(vertices[i]);
    }
    // One axis with extent is enough: a flat hull of size (1, 1, 0) passes, while vertices that
    // all coincide throw.
    if (!(bound.max.array() > bound.min.array()).any()) {
        throw ConvexHullDataError(Kind::ZeroSizedBound, "convex hull vertices produce a zero-sized bound");
    }
    return {std::move(vertices), std::move(triangles), bound};
}

}  // namespace rararerud_mesh_cooking::convex
