#pragma once

#include "qchull/algo/quick_hull/final_faces.hpp"

#include <vorrik_utils/error.hpp>

namespace qchull::algo::quick_hull::detail {

/// Calls `visit(key, half_edge)` for each half-edge of the loop from `first`
/// along `next`. A loop longer than the slab is broken; stop instead of spinning.
template <class Visit>
void walk_loop(const ConvexFinalFaces& hull, keys::HalfEdgeKey first, Visit&& visit) {
    keys::HalfEdgeKey key = first;
    std::size_t steps = 0;
    do {
        if (++steps > hull.half_edges.size()) vorrik_utils::panic("face loop does not close");
        const face::HalfEdge& edge = hull.half_edge(key);
        visit(key, edge);
        key = edge.next_key();
    } while (key != first);
}

}  // namespace qchull::algo::quick_hull::detail
