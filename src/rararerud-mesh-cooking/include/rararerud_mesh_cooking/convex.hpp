#pragma once

#include "rararerud_mesh_cooking/toolkit/canonical_mesh.hpp"

#include <vorrik_utils/error.hpp>

namespace rararerud_mesh_cooking::convex {

class ConvexHullDataError : public vorrik_utils::Error {
public:
    enum class Kind { NoHullVertices, NoHullTriangles, NonFiniteHullVertex, HullIndexOutOfRange, ZeroSizedBound };
    ConvexHullDataError(Kind kind, std::string message) : vorrik_utils::Error(std::move(message)), kind_(kind) {}
    Kind kind() const noexcept { return kind_; }

private:
    Kind kind_;
};

/// One validated convex hull: indices in range, coordinates finite, a box
/// with extent on at least one axis.
struct ConvexHullData {
    std::vector<Eigen::Vector3f> vertices;
    std::vector<toolkit::Triangle> triangles;
    phys_geom::aabb3::Aabb3 bound;

    /// Throws `ConvexHullDataError`.
    static ConvexHullData make(std::vector<Eigen::Vector3f> vertices, std::vector<toolkit::Triangle> triangles);
};

}  // namespace rararerud_mesh_cooking::convex
