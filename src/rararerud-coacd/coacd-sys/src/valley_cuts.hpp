#pragma once

// Cut planes along the valleys of a piece: the faces' own planes at its
// concave edges, such as the inner walls and floor of a cup.

#include "piece.hpp"

#include <cstddef>
#include <vector>

namespace coacd_sys {

struct ValleyCut {
    Plane plane;
    /// Length of the piece's concave edges that lie in the plane.
    double length;
};

/// At most `most` planes, longest valleys first; concave edges already on one
/// of the piece's cuts do not count.
std::vector<ValleyCut> valley_cuts(const SourceMesh& source, const Piece& piece, std::size_t most);

}  // namespace coacd_sys
