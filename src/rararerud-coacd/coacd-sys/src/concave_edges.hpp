#pragma once

// The valleys of a surface: where a person would cut it.

#include "geometry.hpp"

#include <array>
#include <span>
#include <vector>

namespace coacd_sys {

/// An edge where two faces meet in a valley; a cut along either face's
/// plane leaves it on the boundary of both halves.
struct ConcaveEdge {
    Vec3 a;
    Vec3 b;
    /// The faces' planes, each with its outward normal.
    std::array<Plane, 2> faces;
};

/// The edges shared by exactly two faces, traversed in opposite directions,
/// that fold inwards by 15 degrees or more. Vertices are matched by position.
std::vector<ConcaveEdge> find_concave_edges(std::span<const Tri> triangles);

}  // namespace coacd_sys
